#include "platform/curl/UriPath.h"

#include <stdexcept>

namespace sc {
namespace {

constexpr std::string_view kFileScheme = "file://";

bool IsUnreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~';
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        char a = text[i];
        if (a >= 'A' && a <= 'Z') a = static_cast<char>(a - 'A' + 'a');
        if (a != prefix[i]) return false;
    }
    return true;
}

}  // namespace

std::string EncodePathSegments(std::string_view path) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(path.size());
    for (char ch : path) {
        const auto c = static_cast<unsigned char>(ch);
        if (c == '/' || IsUnreserved(c)) {
            out += ch;
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 0x0F];
        }
    }
    return out;
}

std::string PercentDecode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        if (i + 2 >= text.size()) {
            throw std::invalid_argument("incomplete %-escape in \"" + std::string(text) + "\"");
        }
        const int high = HexValue(text[i + 1]);
        const int low = HexValue(text[i + 2]);
        if (high < 0 || low < 0) {
            throw std::invalid_argument("malformed %-escape in \"" + std::string(text) + "\"");
        }
        const char decoded = static_cast<char>(high * 16 + low);
        if (decoded == '\0') {
            throw std::invalid_argument("encoded NUL in \"" + std::string(text) + "\"");
        }
        out += decoded;
        i += 2;
    }
    return out;
}

std::string FileUriToPath(std::string_view uri) {
    if (!StartsWithNoCase(uri, kFileScheme)) {
        throw std::invalid_argument("not a file URI: \"" + std::string(uri) + "\"");
    }
    std::string_view rest = uri.substr(kFileScheme.size());
    if (StartsWithNoCase(rest, "localhost/"))
        rest.remove_prefix(std::string_view("localhost").size());
    if (rest.empty() || rest.front() != '/') {
        throw std::invalid_argument("file URI must name an absolute local path: \"" +
                                    std::string(uri) + "\"");
    }
    return PercentDecode(rest);
}

std::string PathToFileUri(std::string_view absolutePath) {
    return std::string(kFileScheme) + EncodePathSegments(absolutePath);
}

}  // namespace sc
