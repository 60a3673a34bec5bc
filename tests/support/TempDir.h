// SPDX-License-Identifier: Apache-2.0
#pragma once
// A temporary folder removed with its content when the test ends.

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

namespace sc::test {

class TempDir {
public:
    explicit TempDir(const std::string& tag = "sc") {
        std::random_device rd;
        path_ = std::filesystem::temp_directory_path() /
                (tag + "-" + std::to_string(rd()) + std::to_string(rd()));
        std::filesystem::create_directories(path_);
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& Path() const { return path_; }
    std::string operator/(const std::string& name) const { return (path_ / name).string(); }
    std::string File(const std::string& name) const { return (path_ / name).string(); }
    // Writes `text` to `name` inside the folder (creating sub-folders) and returns its path.
    std::string Write(const std::string& name, const std::string& text) const {
        const auto file = path_ / name;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << text;
        return file.string();
    }

private:
    std::filesystem::path path_;
};

}  // namespace sc::test
