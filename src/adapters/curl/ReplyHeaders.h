// SPDX-License-Identifier: Apache-2.0
#pragma once
// The header lines of an HTTP reply that a download reads: the status line, the validators
// (ETag, Last-Modified), Content-Range, and the hashes a server publishes (Content-MD5,
// Cloud Storage's x-goog-hash). Each line is read as curl hands it over; a new status line (a
// redirect's target, after a 100 Continue) forgets the headers of the reply before it.

#include <cstdint>
#include <string>
#include <string_view>

namespace sc {

struct ReplyHeaders {
    long status = 0;
    std::string reason;
    std::string etag;
    std::string lastModified;
    std::string contentRange;
    std::string contentMd5;
    std::string googMd5;  // base64, from x-goog-hash
    std::string googCrc32c;

    // One header line, with or without its line end. Unknown headers, and values holding a
    // control byte, are ignored.
    void ReadLine(std::string_view line);
};

// A Content-Range value "bytes START-END/TOTAL", TOTAL "*" giving -1. False unless it is one,
// with START <= END, and END < TOTAL when TOTAL is known.
bool ParseContentRange(std::string_view text, int64_t& start, int64_t& total);

// Digits only, no sign, no more than fit; false otherwise.
bool ParseCount(std::string_view text, int64_t& value);

}  // namespace sc
