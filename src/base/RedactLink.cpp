// SPDX-License-Identifier: Apache-2.0
#include "base/RedactLink.h"

#include <algorithm>

namespace sc {

std::string RedactLink(std::string_view link) {
    link = link.substr(0, link.find('#'));
    std::string out;
    size_t rest = 0;
    // "scheme://[userinfo@]host...": the user part is everything before the authority's last '@'.
    if (const size_t scheme = link.find("://"); scheme != std::string_view::npos) {
        // In the header's example start is 8 and at is 6, so rest becomes 14, the '@' itself,
        // which is kept after the "***". Without a '/' or '?' the authority runs to the end of the
        // link.
        const size_t start = scheme + 3;
        const size_t end = std::min(link.find_first_of("/?", start), link.size());
        const size_t at = link.substr(start, end - start).rfind('@');
        out.append(link.substr(0, start));
        if (at != std::string_view::npos) {
            out += "***";
            rest = start + at;
        } else {
            rest = start;
        }
    }
    const size_t query = link.find('?', rest);
    out.append(link.substr(rest, query == std::string_view::npos ? link.npos : query - rest));
    // A bare trailing '?' stays as it is, having nothing to hide.
    if (query != std::string_view::npos) out += query + 1 < link.size() ? "?***" : "?";
    return out;
}

}  // namespace sc
