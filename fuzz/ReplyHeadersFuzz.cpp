// SPDX-License-Identifier: Apache-2.0
// The header lines of an HTTP reply, as a download reads them (status line, ETag, Last-Modified,
// Content-Range, Content-MD5, x-goog-hash), on arbitrary bytes split into lines. Properties: the
// values kept carry no surrounding blanks and no control bytes (they go back to the server in
// the next request's headers), a status is at most three digits, and a
// Content-Range that reads has a start no later than its end and an end inside its total, and
// reads back the same when written out again.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "adapters/curl/ReplyHeaders.h"
#include "fuzz/FuzzSupport.h"

namespace {

// Values are sent back in requests (If-Range, If-None-Match): no control byte may be in them.
void CheckTrimmed(const std::string& value, const char* what) {
    for (const char c : value) {
        if ((static_cast<unsigned char>(c) < 0x20 && c != '\t') || c == 0x7f)
            sc::fuzz::Broken(std::string(what) + " holds a control byte: \"" + value + "\"");
    }
    if (value.empty()) return;
    for (const char c : {value.front(), value.back()}) {
        if (c == ' ' || c == '\t')
            sc::fuzz::Broken(std::string(what) + " keeps a blank: \"" + value + "\"");
    }
}

void CheckRange(std::string_view text) {
    int64_t start = 0;
    int64_t total = 0;
    if (!sc::ParseContentRange(text, start, total)) return;
    if (start < 0 || (total != -1 && total <= start))
        sc::fuzz::Broken("a range outside its object: " + std::string(text));
    // Its end is not kept: any end from the start to the total's last byte reads back.
    const int64_t end = total == -1 ? start : total - 1;
    int64_t again = 0;
    int64_t againTotal = 0;
    const std::string written = "bytes " + std::to_string(start) + "-" + std::to_string(end) + "/" +
                                (total == -1 ? "*" : std::to_string(total));
    if (!sc::ParseContentRange(written, again, againTotal) || again != start || againTotal != total)
        sc::fuzz::Broken("does not read back: " + written);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    sc::ReplyHeaders headers;
    size_t begin = 0;
    while (begin < input.size()) {
        const size_t end = input.find('\n', begin);
        const std::string_view line = input.substr(
            begin, end == std::string_view::npos ? std::string_view::npos : end - begin + 1);
        headers.ReadLine(line);
        begin = end == std::string_view::npos ? input.size() : end + 1;
        if (headers.status < 0 || headers.status > 999) sc::fuzz::Broken("status out of range");
        CheckTrimmed(headers.reason, "the reason");
        CheckTrimmed(headers.etag, "the ETag");
        CheckTrimmed(headers.lastModified, "Last-Modified");
        CheckTrimmed(headers.contentRange, "Content-Range");
        CheckTrimmed(headers.contentMd5, "Content-MD5");
        CheckTrimmed(headers.googMd5, "x-goog-hash md5");
        CheckTrimmed(headers.googCrc32c, "x-goog-hash crc32c");
        CheckRange(headers.contentRange);
    }
    CheckRange(input);
    int64_t count = 0;
    if (sc::ParseCount(input, count) && (count < 0 || std::to_string(count).size() > input.size()))
        sc::fuzz::Broken("a count that is not its digits: " + std::string(input));
    return 0;
}
