/*
 * Puts the content folder before a relative path; with no folder set, the path is returned
 * unchanged.
 */
#include "app/core/AppContext.h"

#include "app/core/Settings.h"

namespace sc {

std::string AppContext::ContentPath(const std::string& relative) const {
    if (settings.contentDir.empty()) return relative;
    return settings.contentDir + "/" + relative;
}

}  // namespace sc
