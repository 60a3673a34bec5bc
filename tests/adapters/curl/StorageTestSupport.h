// SPDX-License-Identifier: Apache-2.0
#pragma once
// What the storage client's tests share: random objects, files, a recorder of one download's
// reports, and a look at the data folder.

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "ports/Storage.h"

namespace sc::test {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Gives the storage tests repeatable data and a way to wait for callbacks that may arrive on
// another thread. A test can make bytes from a seed, write or read them as a file, and compare
// hashes or folder contents. For a download, Start passes two callbacks to the storage reference;
// they save what arrives under one mutex and signal a condition variable, on which the Wait
// methods sleep. FirstError and Succeeded then interpret the stored completion.
inline constexpr auto kSafetyTimeout = std::chrono::seconds(20);  // only when nothing comes
inline constexpr int64_t kMiB = 1024 * 1024;

// The same size and seed give the same bytes, so a test can rebuild the expected content instead
// of keeping it.
inline std::string RandomBytes(int64_t size, unsigned seed) {
    std::mt19937_64 random(seed);
    std::string bytes(static_cast<size_t>(size), '\0');
    for (size_t i = 0; i < bytes.size(); i += 8) {
        const uint64_t word = random();
        // The last word is cut to what remains: for size 10 the second pass starts at 8 and copies
        // 2 bytes, staying inside the string.
        std::memcpy(bytes.data() + i, &word, std::min<size_t>(8, bytes.size() - i));
    }
    return bytes;
}

inline void WriteBytes(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    // The stream is a temporary, so it is flushed and closed when this statement ends and the file
    // can be read right after. An existing file is replaced.
    std::ofstream(path, std::ios::binary)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A file that cannot be opened yields an empty string, just as an empty file does.
inline std::string ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// SHA-256 of `bytes` in lowercase hex, by OpenSSL directly (as a manifest writer computes it).
inline std::string Sha256Of(const std::string& bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr);
    static constexpr char kHex[] = "0123456789abcdef";
    std::string hex;
    for (unsigned int i = 0; i < length; ++i) {
        // High half first, so byte 0xAF becomes "af"; the 32 digest bytes give 64 characters.
        hex += kHex[digest[i] >> 4];
        hex += kHex[digest[i] & 0x0F];
    }
    return hex;
}

// The names in `folder`, sorted.
inline std::set<std::string> FolderNames(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

// Everything the callbacks of one download saw.
class Recorder {
public:
    // The returned function captures this recorder by address, so the recorder must outlive the
    // download it is passed to.
    std::function<void(const StorageProgress&)> Progress() {
        return [this](const StorageProgress& p) {
            std::lock_guard lock(mutex);
            reports.push_back(p);
            if (std::this_thread::get_id() == callerThread) calledOnCallerThread = true;
            if (onProgress) onProgress(p);
            changed.notify_all();
        };
    }
    std::function<void(const StorageCompletion&)> Completion() {
        return [this](const StorageCompletion& c) {
            std::lock_guard lock(mutex);
            completion = c;
            ++completions;
            if (std::this_thread::get_id() == callerThread) calledOnCallerThread = true;
            changed.notify_all();
        };
    }
    void Start(IStorage& storage, const std::string& objectPath, const std::string& destinationUri,
               bool unlessCurrent = false) {
        auto reference = storage.GetReference(objectPath);
        if (unlessCurrent) {
            reference->GetFileUnlessCurrentAsync(destinationUri, Progress(), Completion());
        } else {
            reference->GetFileAsync(destinationUri, Progress(), Completion());
        }
    }
    // The count is never reset, so a recorder that has seen one completion returns true at once;
    // use a new one for each download. False means the timeout passed.
    bool WaitForCompletion() {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, kSafetyTimeout, [this] { return completions > 0; });
    }
    // Looks at the latest report only, and with the default of 1 a report of zero bytes does not
    // count.
    bool WaitForProgress(int64_t atLeast = 1) {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, kSafetyTimeout, [&] {
            return !reports.empty() && reports.back().bytesTransferred >= atLeast;
        });
    }

    // Called under the recorder's lock, on the worker, with each report.
    std::function<void(const StorageProgress&)> onProgress;
    // Read after the storage is gone, or after WaitForCompletion.
    std::vector<StorageProgress> reports;
    StorageCompletion completion;
    int completions = 0;
    bool calledOnCallerThread = false;

private:
    std::mutex mutex;
    std::condition_variable changed;
    // Taken when the recorder is constructed, so construct it on the thread that starts the
    // download; otherwise calledOnCallerThread compares against the wrong thread.
    const std::thread::id callerThread = std::this_thread::get_id();
};

// The result refers into `completion`, or to a static empty error when there is none, so keep the
// completion alive while using it.
inline const StorageInnerError& FirstError(const StorageCompletion& completion) {
    static const StorageInnerError kNone{};
    if (!completion.exception || completion.exception->innerErrors.empty()) return kNone;
    return completion.exception->innerErrors.front();
}

inline bool Succeeded(const StorageCompletion& completion) {
    return !completion.isFaulted && !completion.isCanceled;
}

}  // namespace sc::test
