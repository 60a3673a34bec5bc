// SPDX-License-Identifier: Apache-2.0
#pragma once
// The start-up clean-up of what downloads left in a folder: temporary files of the old form
// ("NAME.part-XXXXXX", from before downloads could be continued), partial downloads
// ("NAME.partial" and its record) older than a set age or whose clip is no longer wanted, a
// partial without a record (it can never be continued), a record without its partial, and the
// stored validators of clips that are gone. A partial that a running download holds is left
// alone. Clips themselves are never touched.

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

namespace sc {

struct SweepResult {
    int removedFiles = 0;
    int64_t freedBytes = 0;
};

inline constexpr std::chrono::hours kPartialMaxAge{24 * 7};

// `isWanted(clipName)` tells whether a clip of that file name is still in the catalogue.
SweepResult SweepDownloadLeftovers(const std::string& folder,
                                   const std::function<bool(const std::string&)>& isWanted,
                                   std::chrono::seconds maxAge = kPartialMaxAge);

}  // namespace sc
