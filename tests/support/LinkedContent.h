// SPDX-License-Identifier: Apache-2.0
#pragma once
// A content folder whose top-level entries link to the generated content, until a test takes its
// own copy of the one it breaks: a broken file costs a copy of its folder, not of all the content.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "support/RunBinary.h"

namespace sc::test {

class LinkedContent {
public:
    // Makes `root` and links the generated content's entries into it.
    explicit LinkedContent(std::filesystem::path root) : root_(std::move(root)) {
        std::filesystem::create_directories(root_);
        for (const auto& entry : std::filesystem::directory_iterator(SC_TEST_CONTENT_DIR))
            std::filesystem::create_symlink(entry.path(), root_ / entry.path().filename());
    }

    const std::filesystem::path& Root() const { return root_; }

    // The content file `relative`, in a copy of its top-level entry (made on first use).
    std::filesystem::path Own(const std::string& relative) const {
        const std::filesystem::path top = root_ / *std::filesystem::path(relative).begin();
        if (std::filesystem::is_symlink(top)) {
            const std::filesystem::path target = std::filesystem::read_symlink(top);
            std::filesystem::remove(top);
            std::filesystem::copy(target, top, std::filesystem::copy_options::recursive);
        }
        return root_ / relative;
    }
    std::string Read(const std::string& relative) const {
        std::ifstream in(Own(relative), std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    void Write(const std::string& relative, const std::string& text) const {
        WriteFile(Own(relative).string(), text);
    }
    void Remove(const std::string& relative) const { std::filesystem::remove(Own(relative)); }
    // Replaces the first `from` in the file with `to`; fails the test when the file has none.
    void Replace(const std::string& relative, const std::string& from,
                 const std::string& to) const {
        std::string text = Read(relative);
        const size_t at = text.find(from);
        ASSERT_NE(at, std::string::npos) << relative << " no longer holds " << from;
        text.replace(at, from.size(), to);
        Write(relative, text);
    }

private:
    std::filesystem::path root_;
};

}  // namespace sc::test
