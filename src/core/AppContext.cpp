// SPDX-License-Identifier: Apache-2.0
#include "core/AppContext.h"

#include "core/Settings.h"

namespace sc {

// Joins with a slash; an empty contentDir returns the path unchanged, so "Sounds" stays "Sounds".
std::string AppContext::ContentPath(const std::string& relative) const {
    if (settings.contentDir.empty()) return relative;
    return settings.contentDir + "/" + relative;
}

}  // namespace sc
