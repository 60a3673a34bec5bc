// SPDX-License-Identifier: Apache-2.0
#include "adapters/curl/UriPath.h"

#include <stdexcept>

#include "adapters/curl/CurlHandles.h"

namespace sc {
namespace {

// Lets libcurl do the parsing, escaping and decoding for three independent conversions of paths
// and URLs. The two that take a URL load it into a fresh CURLU handle and read parts back through
// Get, where null stands for a part that is absent or cannot be read. Nothing is kept between
// calls.
CurlString Get(CURLU* url, CURLUPart part, unsigned flags = 0) {
    char* text = nullptr;
    if (curl_url_get(url, part, &text, flags) != CURLUE_OK) return nullptr;
    return CurlString(text);
}

}  // namespace

// Empty segments survive, so "a//b c/" becomes "a//b%20c/".
std::string EscapePathSegments(std::string_view path) {
    std::string out;
    out.reserve(path.size());
    size_t start = 0;
    for (;;) {
        const size_t slash = path.find('/', start);
        // For the last segment slash is npos; substr cuts the huge count this gives at the end of
        // the text.
        const std::string_view segment = path.substr(start, slash - start);
        // Given length 0, curl_easy_escape measures the text with strlen, so the empty first
        // segment of "/a" would escape the rest of the path as well.
        if (!segment.empty()) {
            // Since 7.82 the handle is not used; escaping needs no transfer.
            const CurlString escaped(
                curl_easy_escape(nullptr, segment.data(), static_cast<int>(segment.size())));
            if (!escaped) throw std::bad_alloc();
            out += escaped.get();
        }
        if (slash == std::string_view::npos) break;
        out += '/';
        start = slash + 1;
    }
    return out;
}

std::string FileUriToPath(std::string_view uri) {
    const CurlUrl url(curl_url());
    if (!url) throw std::bad_alloc();
    const std::string text(uri);
    // curl accepts only an empty host or "localhost" in a file URI.
    const CURLUcode set = curl_url_set(url.get(), CURLUPART_URL, text.c_str(), CURLU_ALLOW_SPACE);
    const CurlString scheme = set == CURLUE_OK ? Get(url.get(), CURLUPART_SCHEME) : nullptr;
    if (!scheme || std::string_view(scheme.get()) != "file") {
        throw std::invalid_argument("not a local file URI: \"" + text + "\"");
    }
    // Decoded by curl_easy_unescape rather than CURLU_URLDECODE, which refuses control bytes:
    // a file name may hold any byte but NUL.
    const CurlString raw = Get(url.get(), CURLUPART_PATH);
    // "/a%00b" decodes to 4 bytes with a NUL among them; only the length shows what follows it.
    int length = 0;
    const CurlString path(raw ? curl_easy_unescape(nullptr, raw.get(), 0, &length) : nullptr);
    if (!path || std::string_view(path.get(), static_cast<size_t>(length)).find('\0') !=
                     std::string_view::npos) {
        throw std::invalid_argument("file URI with an unusable path: \"" + text + "\"");
    }
    return std::string(path.get(), static_cast<size_t>(length));
}

// With "u:p@h/a?t=1#f" after the scheme, the result ends in "***@h/a?***": the password is removed
// along with the user name's text, and the fragment is dropped.
std::string RedactUrl(std::string_view text) {
    const CurlUrl url(curl_url());
    const std::string copy(text);
    if (!url || curl_url_set(url.get(), CURLUPART_URL, copy.c_str(),
                             CURLU_NON_SUPPORT_SCHEME | CURLU_ALLOW_SPACE) != CURLUE_OK) {
        return "(an address that is not a URL)";
    }
    if (CurlString user = Get(url.get(), CURLUPART_USER)) {
        curl_url_set(url.get(), CURLUPART_USER, "***", 0);
        curl_url_set(url.get(), CURLUPART_PASSWORD, nullptr, 0);
    }
    if (CurlString password = Get(url.get(), CURLUPART_PASSWORD)) {
        curl_url_set(url.get(), CURLUPART_PASSWORD, "***", 0);
    }
    if (CurlString query = Get(url.get(), CURLUPART_QUERY)) {
        curl_url_set(url.get(), CURLUPART_QUERY, "***", 0);
    }
    curl_url_set(url.get(), CURLUPART_FRAGMENT, nullptr, 0);
    const CurlString out = Get(url.get(), CURLUPART_URL);
    return out ? std::string(out.get()) : "(an address that is not a URL)";
}

}  // namespace sc
