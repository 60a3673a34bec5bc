// SPDX-License-Identifier: Apache-2.0
#pragma once
// libcurl's process-wide set-up, done once before the first handle is made, and the options
// every transfer of this program shares. Only the adapter's own files include this header.

#include <curl/curl.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

namespace sc {

// Throws std::runtime_error when libcurl cannot start; later calls throw the same way.
void CurlGlobalInitOnce();

// On `easy`: messages into `errorBuffer`, no signals, `protocols` for the first request, at most
// `maxRedirects` redirects, TLS peers and host names verified (against `caBundlePath` when it is
// not empty), and `userAgent`. A redirect may go to http or https, except from an https `url`:
// that one may only be redirected to https, so a secure address is never downgraded.
void SetSharedTransferOptions(CURL* easy, std::string_view url, char* errorBuffer,
                              const char* protocols, long maxRedirects,
                              const std::string& caBundlePath, const char* userAgent);

// How long a transfer may go on: a grace period plus its size at a floor rate. While the size is
// unknown the bytes so far stand for it, so a body without a length must keep its average above
// the rate once the grace period is over. The clock starts when it is made.
class TransferDeadline {
public:
    TransferDeadline(std::chrono::milliseconds grace, int64_t bytesPerSecond);
    // True once the transfer has taken longer than `bytes` allow.
    bool Passed(int64_t bytes) const;
    // What `bytes` allow, in seconds, for the log.
    double SecondsFor(int64_t bytes) const;

private:
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    std::chrono::milliseconds grace;
    int64_t bytesPerSecond;
};

// A small document's body, kept in memory. More than `limit` bytes sets `tooLarge` and ends the
// transfer (a write error); a set `stop`, or a `deadline` passed (`pastDeadline`), ends it too
// (aborted by callback).
struct BoundedBody {
    std::string body;
    size_t limit = 0;
    bool tooLarge = false;
    const std::atomic<bool>* stop = nullptr;
    const TransferDeadline* deadline = nullptr;
    bool pastDeadline = false;
};

// Sends `easy`'s body into `sink` and checks `sink.stop` as the transfer runs.
void ReceiveBoundedBody(CURL* easy, BoundedBody& sink);

}  // namespace sc
