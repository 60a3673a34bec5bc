// SPDX-License-Identifier: Apache-2.0
#include "adapters/curl/DownloadSweep.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <set>
#include <system_error>

#include "adapters/curl/PartialDownload.h"
#include "adapters/curl/StoredValidators.h"

namespace sc {
namespace {

namespace fs = std::filesystem;

// Deletes what downloads left behind in a folder and counts the files and bytes removed. The names
// are listed first, then the first form that a name matches decides: old temporaries go outright,
// index temporaries by age, partials by age, record, demand and lock, and records by whether their
// partial was listed. Names of no known form stay, and the stored validators are pruned last.
bool EndsWith(const std::string& text, std::string_view suffix) {
    return text.size() > suffix.size() &&
           text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// "NAME.part-XXXXXX": mkstemp's six characters after the old temporary suffix.
bool IsOldTemporary(const std::string& name) {
    // "a.mp4.part-Ab12Cd" has 17 characters with the suffix at 5, and 17 - 5 = 12 fits. A name
    // with nothing before the suffix is refused.
    const size_t at = name.rfind(".part-");
    return at != std::string::npos && at > 0 && name.size() - at == 6 + 6;
}

// ".clip-validators.json.XXXXXX": a replacement of the index that a process did not finish. A
// fresh one may be another process's, being written.
bool IsValidatorsTemporary(const std::string& name) {
    const std::string prefix = std::string(kStoredValidatorsFile) + ".";
    return name.starts_with(prefix) && name.size() == prefix.size() + 6;
}
constexpr auto kTemporaryMaxAge = std::chrono::minutes(1);

// True when another process holds the partial (a download under way).
bool IsHeld(const fs::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    // LOCK_NB makes a taken lock fail at once instead of waiting for the download to end. Other
    // failures, like a failed open, count as not held.
    const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);  // releases the lock taken here, if any
    return held;
}

}  // namespace

SweepResult SweepDownloadLeftovers(const std::string& folder,
                                   const std::function<bool(const std::string&)>& isWanted,
                                   std::chrono::seconds maxAge) {
    SweepResult result;
    std::error_code error;
    const auto remove = [&](const fs::path& path) {
        std::error_code e;
        // Read before the removal, as it is gone afterwards. A file whose size cannot be read is
        // still counted, without bytes.
        const auto size = fs::file_size(path, e);
        if (fs::remove(path, e)) {
            ++result.removedFiles;
            if (size != static_cast<std::uintmax_t>(-1))
                result.freedBytes += static_cast<int64_t>(size);
        }
    };
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder, error)) {
        if (entry.is_regular_file(error)) names.insert(entry.path().filename().string());
    }
    const auto now = fs::file_time_type::clock::now();
    const std::string recordSuffix = kPartialRecordSuffix;
    const std::string partialSuffix = kPartialSuffix;
    for (const std::string& name : names) {
        const fs::path path = fs::path(folder) / name;
        // The index's fixed temporary name of earlier versions is no one's now.
        if (IsOldTemporary(name) || name == std::string(kStoredValidatorsFile) + ".tmp") {
            remove(path);
        } else if (IsValidatorsTemporary(name)) {
            const auto modified = fs::last_write_time(path, error);
            if (!error && now - modified > kTemporaryMaxAge) remove(path);
        } else if (EndsWith(name, partialSuffix)) {
            const std::string clip = name.substr(0, name.size() - partialSuffix.size());
            const auto modified = fs::last_write_time(path, error);
            const bool old = !error && now - modified > maxAge;
            const bool recorded = names.count(clip + recordSuffix) > 0;
            // With the default of seven days, an eight-day-old partial goes even if recorded and
            // wanted; a two-day-old one goes only if it lacks either. An unreadable time does not
            // count as old. The lock is tried last, just for partials due to go.
            if ((old || !recorded || !isWanted(clip)) && !IsHeld(path)) {
                remove(path);
                if (recorded) remove(fs::path(folder) / (clip + recordSuffix));
            }
        } else if (EndsWith(name, recordSuffix)) {
            const std::string clip = name.substr(0, name.size() - recordSuffix.size());
            // Removals do not change `names`, so a record deleted along with its partial is not
            // tried again, and the record of a held partial stays.
            if (names.count(clip + partialSuffix) == 0) remove(path);
        }
    }
    StoredValidators::Prune(folder);
    return result;
}

}  // namespace sc
