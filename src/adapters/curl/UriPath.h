// SPDX-License-Identifier: Apache-2.0
#pragma once
// URLs as the storage client needs them, through libcurl's URL API: object paths escaped for a
// URL, file URIs turned into local paths, and URLs made fit for the log.

#include <string>
#include <string_view>

namespace sc {

// Escapes each '/'-separated segment of `path` (curl_easy_escape: RFC 3986 unreserved
// characters kept, every other byte as %XX); the separators themselves are kept.
std::string EscapePathSegments(std::string_view path);

// "file:///abs/path" (or "file://localhost/abs/path") to "/abs/path", %XX decoded. Raw spaces
// are accepted. Throws std::invalid_argument for any other form and for an encoded NUL.
std::string FileUriToPath(std::string_view uri);

// `url` with its secrets replaced: the user name and password, and the query (which may carry a
// token) become "***". A text that is not a URL is replaced whole.
std::string RedactUrl(std::string_view url);

}  // namespace sc
