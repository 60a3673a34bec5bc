// SPDX-License-Identifier: Apache-2.0
#include "host/DataFolderMove.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace sc {
namespace {

namespace fs = std::filesystem;

constexpr const char* kStore = "preferences.db";
// The store's companions; they move before the store itself.
constexpr std::array<const char*, 3> kStoreCompanions = {
    "preferences.db-journal", "preferences.db-wal", "preferences.db-shm"};
// Name of a copy under way in the destination folder, while a rename across file systems is done
// as a copy.
constexpr const char* kMovingSuffix = ".moving";

bool SameFile(const fs::path& a, const fs::path& b) {
    std::error_code error;
    if (!fs::is_regular_file(a, error) || !fs::is_regular_file(b, error)) return false;
    if (fs::file_size(a, error) != fs::file_size(b, error) || error) return false;
    std::ifstream x(a, std::ios::binary), y(b, std::ios::binary);
    std::array<char, 65536> bx{}, by{};
    while (x && y) {
        x.read(bx.data(), bx.size());
        y.read(by.data(), by.size());
        if (x.gcount() != y.gcount() ||
            !std::equal(bx.begin(), bx.begin() + x.gcount(), by.begin()))
            return false;
    }
    return x.eof() && y.eof();
}

// Renames `from` to `to`, copying under a temporary name when they are on different file systems.
// `to` must not exist, except for a companion file, which is replaced.
bool Move(const fs::path& from, const fs::path& to, std::string& problem) {
    std::error_code error;
    fs::rename(from, to, error);
    if (!error) return true;
    if (error != std::errc::cross_device_link) {
        problem = error.message();
        return false;
    }
    const fs::path temporary = to.parent_path() / ("." + to.filename().string() + kMovingSuffix);
    fs::remove_all(temporary, error);
    fs::copy(from, temporary, fs::copy_options::recursive, error);
    if (!error) fs::rename(temporary, to, error);
    if (!error) fs::remove_all(from, error);
    if (error) {
        problem = error.message();
        std::error_code ignored;
        fs::remove_all(temporary, ignored);
        return false;
    }
    return true;
}

void RemoveInterruptedCopies(const fs::path& folder) {
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error)) {
        const std::string name = entry.path().filename().string();
        if (name.size() > 1 && name[0] == '.' && name.ends_with(kMovingSuffix))
            fs::remove_all(entry.path(), error);
    }
}

}  // namespace

DataFolderMoveResult MoveOldDataFolder(const std::string& oldFolder, const std::string& prefsFolder,
                                       const std::string& clipsFolder) {
    DataFolderMoveResult result;
    std::error_code error;
    const fs::path old(oldFolder), prefs(prefsFolder), clips(clipsFolder);
    if (oldFolder.empty() || !fs::is_directory(old, error)) return result;
    result.found = true;
    for (const fs::path& folder : {prefs, clips}) {
        fs::create_directories(folder, error);
        if (error) {
            result.errors.push_back(folder.string() + ": " + error.message());
            return result;
        }
        RemoveInterruptedCopies(folder);
    }
    const auto move = [&](const fs::path& from, const fs::path& to) {
        std::string problem;
        if (Move(from, to, problem)) {
            ++result.moved;
        } else {
            result.errors.push_back(from.string() + ": " + problem);
        }
    };

    // The preference store, companions first and the store last.
    if (fs::exists(old / kStore, error)) {
        if (!fs::exists(prefs / kStore, error)) {
            for (const char* name : kStoreCompanions)
                if (fs::exists(old / name, error)) move(old / name, prefs / name);
            if (result.errors.empty()) move(old / kStore, prefs / kStore);
        } else if (SameFile(old / kStore, prefs / kStore)) {
            // A copy that was renamed into place before the old one was removed.
            bool companionsMoved = true;
            for (const char* name : kStoreCompanions)
                companionsMoved = companionsMoved && !fs::exists(old / name, error);
            if (companionsMoved) fs::remove(old / kStore, error);
        }
    }

    // Everything else is the clips folder's.
    std::vector<fs::path> entries;
    for (const auto& entry : fs::directory_iterator(old, error)) entries.push_back(entry.path());
    std::sort(entries.begin(), entries.end());
    for (const fs::path& from : entries) {
        const std::string name = from.filename().string();
        const bool store =
            name == kStore || std::find(kStoreCompanions.begin(), kStoreCompanions.end(), name) !=
                                  kStoreCompanions.end();
        if (store) {
            result.kept.push_back(from.string());
            continue;
        }
        // Damaged stores set aside by the preference store stay beside it.
        const fs::path to = (name.starts_with(kStore) ? prefs : clips) / name;
        if (!fs::exists(to, error)) {
            move(from, to);
        } else if (SameFile(from, to)) {
            fs::remove(from, error);
        } else {
            result.kept.push_back(from.string());
        }
    }

    // The old folder and its "SoundCards" parent go once they are empty.
    if (fs::is_empty(old, error) && !error) {
        fs::remove(old, error);
        const fs::path parent = old.parent_path();
        if (fs::is_directory(parent, error) && fs::is_empty(parent, error))
            fs::remove(parent, error);
    }
    return result;
}

}  // namespace sc
