#pragma once
// Percent-encoding of object paths and conversion between file URIs and local paths, as the
// storage client needs them. Not a general URI parser: only the forms the client accepts.

#include <string>
#include <string_view>

namespace sc {

// Encodes each '/'-separated segment of `path` (RFC 3986 unreserved characters kept, every other
// byte as %XX); the separators themselves are kept.
std::string EncodePathSegments(std::string_view path);

// Decodes %XX escapes. Throws std::invalid_argument on a malformed escape or an encoded NUL.
std::string PercentDecode(std::string_view text);

// "file:///abs/path" (or "file://localhost/abs/path") to "/abs/path", %XX decoded. Throws
// std::invalid_argument for any other form.
std::string FileUriToPath(std::string_view uri);

// "/abs/path" to "file:///abs/path" with each segment encoded.
std::string PathToFileUri(std::string_view absolutePath);

}  // namespace sc
