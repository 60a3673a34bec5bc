// SPDX-License-Identifier: Apache-2.0
// The reply header lines a download reads, and the Content-Range rule, as tables of lines.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "adapters/curl/ReplyHeaders.h"

namespace sc {
namespace {

ReplyHeaders Read(const std::vector<std::string>& lines) {
    ReplyHeaders headers;
    for (const std::string& line : lines) headers.ReadLine(line);
    return headers;
}

TEST(ReplyHeaders, TheLinesADownloadUsesAreReadAndANewReplyForgetsTheLastOnes) {
    const ReplyHeaders h =
        Read({"HTTP/1.1 302 Found\r\n", "ETag: \"old\"\r\n", "HTTP/2 206\r\n",
              "etag:  \"5f3a-61b2\" \r\n", "Last-Modified: Tue, 02 Jan 2024 12:38:00 GMT\r\n",
              "Content-Range: bytes 100-199/1000\r\n", "x-goog-hash: crc32c=n03x6A==\r\n",
              "X-Goog-Hash: MD5=Ojk9==\r\n", "Content-MD5: Q2hlY2s=\r\n", "X-Other: ignored\r\n",
              "\r\n"});
    EXPECT_EQ(h.status, 206);
    EXPECT_EQ(h.reason, "");
    EXPECT_EQ(h.etag, "\"5f3a-61b2\"");
    EXPECT_EQ(h.lastModified, "Tue, 02 Jan 2024 12:38:00 GMT");
    EXPECT_EQ(h.contentRange, "bytes 100-199/1000");
    EXPECT_EQ(h.googCrc32c, "n03x6A==");
    EXPECT_EQ(h.googMd5, "Ojk9==");
    EXPECT_EQ(h.contentMd5, "Q2hlY2s=");
    EXPECT_EQ(Read({"HTTP/1.1 404 Not Found\r\n"}).reason, "Not Found");
    EXPECT_EQ(Read({"HTTP/1.1 404 Not\x1b[2J Found\r\n"}).reason, "Not?[2J Found");
    EXPECT_EQ(Read({"HTTP/1.1 99999 Huge\r\n"}).status, 0);
}

// A value is sent back in the next request (If-Range, If-None-Match): one with a control byte in
// it is no validator. (Found by the reply-header fuzz target.)
TEST(ReplyHeaders, AValueWithAControlByteIsIgnored) {
    for (const char* line : {"ETag: \"a\rSet-Cookie: x\"\r\n", "ETag: \"a\x01\"", "ETag: \"\x7f\"",
                             "Last-Modified: \rue2\"\r\n"}) {
        const ReplyHeaders h = Read({"HTTP/1.1 200 OK", line});
        EXPECT_EQ(h.etag, "") << line;
        EXPECT_EQ(h.lastModified, "") << line;
    }
    EXPECT_EQ(Read({"ETag: \"tab\tinside\""}).etag, "\"tab\tinside\"");
}

TEST(ReplyHeaders, ContentRangeReadsOnlyARangeInsideItsObject) {
    struct Case {
        const char* text;
        bool reads;
        int64_t start;
        int64_t total;
    };
    const Case cases[] = {
        {"bytes 0-99/100", true, 0, 100},
        {" bytes 5-5/* \r\n", true, 5, -1},
        {"bytes 100-99/1000", false, 0, 0},  // ends before it starts
        {"bytes 0-100/100", false, 0, 0},    // ends past the object
        {"bytes -1-5/10", false, 0, 0},
        {"bytes +1-5/10", false, 0, 0},
        {"bytes 0-5/99999999999999999999", false, 0, 0},
        {"items 0-5/10", false, 0, 0},
        {"bytes 0-5", false, 0, 0},
    };
    for (const Case& c : cases) {
        int64_t start = 0;
        int64_t total = 0;
        EXPECT_EQ(ParseContentRange(c.text, start, total), c.reads) << c.text;
        if (!c.reads) continue;
        EXPECT_EQ(start, c.start) << c.text;
        EXPECT_EQ(total, c.total) << c.text;
    }
}

}  // namespace
}  // namespace sc
