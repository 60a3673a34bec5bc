// SPDX-License-Identifier: Apache-2.0
#include "adapters/curl/ReplyHeaders.h"

#include <charconv>

namespace sc {
namespace {

// Turns raw reply header lines into the fields of a ReplyHeaders. ReadLine takes one line at a
// time: a status line resets the whole object, and any other line is split at its colon and stored
// if its name is known. State therefore builds up across calls, so lines must arrive in the order
// received. ParseContentRange is separate: ReadLine stores that header as plain text, and a caller
// parses it into numbers. Both lean on ParseCount for strict decimal numbers.
std::string_view Trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == '\r' || text.back() == '\n' || text.back() == ' ' ||
                             text.back() == '\t')) {
        text.remove_suffix(1);
    }
    return text;
}

// Folds only ASCII letters, so the result does not depend on the locale.
bool SameNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i];
        char y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

// Sets only the digests it finds, so a second header line adds to the first; a repeated name
// overwrites the earlier digest.
void ReadGoogHash(std::string_view value, ReplyHeaders& headers) {
    // "crc32c=n03x6A==,md5=Ojk9c3dhfxgoKVVHYwFbHQ==", or one of them per header line.
    while (!value.empty()) {
        const size_t comma = value.find(',');
        const std::string_view item = Trim(value.substr(0, comma));
        value = comma == std::string_view::npos ? std::string_view() : value.substr(comma + 1);
        // Split at the first '=' only: base64 padding such as the "==" ending a digest stays in
        // the digest.
        const size_t equals = item.find('=');
        if (equals == std::string_view::npos) continue;
        const std::string_view name = Trim(item.substr(0, equals));
        const std::string_view digest = Trim(item.substr(equals + 1));
        if (SameNoCase(name, "md5")) headers.googMd5 = std::string(digest);
        if (SameNoCase(name, "crc32c")) headers.googCrc32c = std::string(digest);
    }
}

}  // namespace

bool ParseCount(std::string_view text, int64_t& value) {
    // from_chars would accept a leading minus for a signed type, so "-5" has to be turned away
    // here.
    if (text.empty() || text.front() < '0' || text.front() > '9') return false;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Overflow sets error, and "12x" stops short of the end; value may already be changed then, so
    // use it only after true.
    return error == std::errc{} && end == text.data() + text.size();
}

bool ParseContentRange(std::string_view text, int64_t& start, int64_t& total) {
    text = Trim(text);
    if (!text.starts_with("bytes ")) return false;
    text.remove_prefix(6);
    const size_t dash = text.find('-');
    const size_t slash = text.find('/');
    if (dash == std::string_view::npos || slash == std::string_view::npos || slash < dash) {
        return false;
    }
    int64_t end = 0;
    if (!ParseCount(text.substr(0, dash), start) ||
        !ParseCount(text.substr(dash + 1, slash - dash - 1), end) || end < start) {
        return false;
    }
    const std::string_view totalText = text.substr(slash + 1);
    if (totalText == "*") {
        total = -1;
        return true;
    }
    // END is the index of the last byte: "0-99/100" passes, "0-100/100" does not.
    return ParseCount(totalText, total) && end < total;
}

void ReplyHeaders::ReadLine(std::string_view line) {
    if (line.starts_with("HTTP/")) {
        // "HTTP/1.1 404 Not Found"; HTTP/2 has no reason phrase. A new reply: forget the
        // headers of the one before (a redirect, a 100 Continue).
        *this = ReplyHeaders{};
        const size_t codeStart = line.find(' ');
        if (codeStart != std::string_view::npos) {
            std::string_view rest = line.substr(codeStart + 1);
            const size_t codeEnd = rest.find(' ');
            int64_t code = 0;
            // Parsed into a local first, so an unreadable code leaves status at 0.
            if (ParseCount(Trim(rest.substr(0, codeEnd)), code) && code <= 999) status = code;
            // Only ever logged: control bytes (a stray CR, a terminal's escape) become '?'.
            if (codeEnd != std::string_view::npos) {
                reason = std::string(Trim(rest.substr(codeEnd + 1)));
                for (char& c : reason) {
                    // Without the unsigned cast, bytes from 0x80 up would be negative where char
                    // is signed, and UTF-8 text would turn into '?'.
                    if ((static_cast<unsigned char>(c) < 0x20 && c != '\t') || c == 0x7f) c = '?';
                }
            }
        }
        return;
    }
    // The first colon ends the name; later ones, as in a date's time, belong to the value.
    const size_t colon = line.find(':');
    if (colon == std::string_view::npos) return;
    const std::string_view name = Trim(line.substr(0, colon));
    const std::string value(Trim(line.substr(colon + 1)));
    // A validator is sent back in a request's headers: one with a control byte in it (a stray
    // CR, say) is no validator, and the line is ignored.
    for (const char c : value) {
        if ((static_cast<unsigned char>(c) < 0x20 && c != '\t') || c == 0x7f) return;
    }
    if (SameNoCase(name, "etag")) {
        etag = value;
    } else if (SameNoCase(name, "last-modified")) {
        lastModified = value;
    } else if (SameNoCase(name, "content-range")) {
        contentRange = value;
    } else if (SameNoCase(name, "content-md5")) {
        contentMd5 = value;
    } else if (SameNoCase(name, "x-goog-hash")) {
        ReadGoogHash(value, *this);
    }
}

}  // namespace sc
