// SPDX-License-Identifier: Apache-2.0
#pragma once
// File URIs for local paths, in the form the storage port takes as a download destination:
// "file://" and the absolute path with every byte outside RFC 3986's unreserved characters (and
// the '/' separators) written as %XX. A folder named "sale 100%" or "내 클립" then survives the
// storage client's decoding unchanged. Header-only, so the product's components can build a
// destination without linking an adapter.

#include <string>
#include <string_view>

namespace sc {

inline std::string FileUriFromPath(std::string_view absolutePath) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string uri = "file://";
    uri.reserve(uri.size() + absolutePath.size());
    for (const char ch : absolutePath) {
        const auto c = static_cast<unsigned char>(ch);
        const bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                          (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' || c == '~' ||
                          c == '/';
        if (keep) {
            uri += ch;
        } else {
            uri += '%';
            uri += kHex[c >> 4];
            uri += kHex[c & 0x0F];
        }
    }
    return uri;
}

}  // namespace sc
