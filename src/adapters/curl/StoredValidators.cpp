// SPDX-License-Identifier: Apache-2.0
#include "adapters/curl/StoredValidators.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <fstream>
#include <mutex>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>

#include "base/Log.h"

namespace sc {
namespace {

// How long a change waits for another process's change of the same index before it gives up.
constexpr auto kLockPatience = std::chrono::seconds(2);

// One writer at a time in this process; the file is replaced by a rename, so a reader never
// sees half of it.
std::mutex& IndexMutex() {
    static std::mutex mutex;
    return mutex;
}

// One writer at a time across processes: a lock on the folder itself (the index is replaced, so
// a lock on it would be on the old file), held while the index is read, changed and replaced.
class FolderLock {
public:
    explicit FolderLock(const std::string& folder)
        : fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
        const auto giveUp = std::chrono::steady_clock::now() + kLockPatience;
        while (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            if ((errno != EWOULDBLOCK && errno != EINTR) ||
                std::chrono::steady_clock::now() > giveUp) {
                ::close(fd);
                fd = -1;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    ~FolderLock() {
        if (fd >= 0) ::close(fd);
    }
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;
    bool Held() const { return fd >= 0; }

private:
    int fd;
};

std::string IndexPath(const std::string& folder) {
    return folder + "/" + kStoredValidatorsFile;
}

nlohmann::json Load(const std::string& folder) {
    std::ifstream in(IndexPath(folder), std::ios::binary);
    if (!in) return nlohmann::json::object();
    std::stringstream text;
    text << in.rdbuf();
    try {
        nlohmann::json json = nlohmann::json::parse(text.str());
        if (json.is_object()) return json;
    } catch (const nlohmann::json::exception&) {
    }
    log::Warn("{} is damaged; stored clips will be downloaded again", IndexPath(folder));
    return nlohmann::json::object();
}

// Written to a temporary file of its own name and renamed over the index.
void Save(const std::string& folder, const nlohmann::json& json) {
    const std::string path = IndexPath(folder);
    std::string temporary = path + ".XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) return;  // only a later re-run's savings are lost
    const std::string text = json.dump();
    bool ok = true;
    for (size_t done = 0; ok && done < text.size();) {
        const ssize_t written = ::write(fd, text.data() + done, text.size() - done);
        if (written > 0) {
            done += static_cast<size_t>(written);
        } else if (written < 0 && errno != EINTR) {
            ok = false;
        }
    }
    ::fchmod(fd, 0644);
    if (::close(fd) != 0) ok = false;
    if (!ok || ::rename(temporary.c_str(), path.c_str()) != 0) ::unlink(temporary.c_str());
}

bool Matches(const nlohmann::json& entry, const std::string& path) {
    int64_t size = 0;
    int64_t modified = 0;
    return entry.is_object() && FileStamp(path, size, modified) &&
           entry.value("size", int64_t{-1}) == size &&
           entry.value("modifiedNs", int64_t{-1}) == modified;
}

}  // namespace

bool FileStamp(const std::string& path, int64_t& size, int64_t& modifiedNs) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
    size = info.st_size;
    modifiedNs = static_cast<int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
    return true;
}

std::optional<StoredValidator> StoredValidators::Find(const std::string& folder,
                                                      const std::string& fileName) {
    std::lock_guard lock(IndexMutex());
    const nlohmann::json index = Load(folder);
    const auto found = index.find(fileName);
    if (found == index.end() || !Matches(*found, folder + "/" + fileName)) return std::nullopt;
    try {
        StoredValidator validator;
        validator.object = found->at("object").get<std::string>();
        validator.bucket = found->at("bucket").get<std::string>();
        validator.etag = found->at("etag").get<std::string>();
        validator.sha256 = found->value("sha256", "");
        validator.size = found->at("size").get<int64_t>();
        validator.modifiedNs = found->at("modifiedNs").get<int64_t>();
        if (validator.etag.empty()) return std::nullopt;
        return validator;
    } catch (const nlohmann::json::exception&) {
        return std::nullopt;
    }
}

void StoredValidators::Put(const std::string& folder, const std::string& fileName,
                           StoredValidator validator) {
    std::lock_guard lock(IndexMutex());
    const FolderLock folderLock(folder);
    if (!folderLock.Held()) {
        log::Debug("{} is being changed by another process; {} not recorded", IndexPath(folder),
                   fileName);
        return;
    }
    // Read under the lock: another process may have replaced the file since it was stored, and
    // its own entry, written meanwhile, must not be overwritten with this file's stamp.
    if (!FileStamp(folder + "/" + fileName, validator.size, validator.modifiedNs)) return;
    nlohmann::json index = Load(folder);
    index[fileName] = {{"object", validator.object}, {"bucket", validator.bucket},
                       {"etag", validator.etag},     {"sha256", validator.sha256},
                       {"size", validator.size},     {"modifiedNs", validator.modifiedNs}};
    Save(folder, index);
}

int StoredValidators::Prune(const std::string& folder) {
    std::lock_guard lock(IndexMutex());
    if (::access(IndexPath(folder).c_str(), F_OK) != 0) return 0;
    const FolderLock folderLock(folder);
    if (!folderLock.Held()) return 0;
    nlohmann::json index = Load(folder);
    int dropped = 0;
    for (auto it = index.begin(); it != index.end();) {
        if (Matches(it.value(), folder + "/" + it.key())) {
            ++it;
        } else {
            it = index.erase(it);
            ++dropped;
        }
    }
    if (dropped > 0) Save(folder, index);
    return dropped;
}

}  // namespace sc
