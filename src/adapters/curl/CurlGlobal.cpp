// SPDX-License-Identifier: Apache-2.0
#include "adapters/curl/CurlGlobal.h"

#include <stdexcept>
#include <string>

namespace sc {
namespace {

// Starts libcurl once for the process, gives a handle the options common to transfers, and
// collects a body in memory within bounds. ReceiveBoundedBody connects a BoundedBody to the write
// and progress callbacks. These end a transfer through their return value and record a size or
// deadline breach in the sink, so the caller reads those flags after the transfer to learn the
// cause.
bool IsHttps(std::string_view url) {
    constexpr std::string_view kHttps = "https://";
    if (url.size() < kHttps.size()) return false;
    for (size_t i = 0; i < kHttps.size(); ++i) {
        char c = url[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != kHttps[i]) return false;
    }
    return true;
}

size_t OnBoundedBody(char* data, size_t size, size_t count, void* user) {
    auto& sink = *static_cast<BoundedBody*>(user);
    const size_t length = size * count;
    // Checked before the append, so the body never exceeds the limit: with a limit of 10 and 8
    // bytes held, a chunk of 3 is dropped whole, while a chunk of 2 still fits.
    if (sink.body.size() + length > sink.limit) {
        sink.tooLarge = true;
        return 0;  // ends the transfer with a write error
    }
    sink.body.append(data, length);
    return length;
}

int OnBoundedBodyProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    auto& sink = *static_cast<BoundedBody*>(user);
    // `stop` is read without a null check and must be set before the transfer; `deadline` may stay
    // null.
    if (sink.stop->load()) return 1;
    if (sink.deadline && sink.deadline->Passed(static_cast<int64_t>(sink.body.size()))) {
        sink.pastDeadline = true;
        return 1;
    }
    return 0;
}

}  // namespace

// A rate of zero or less becomes 1, which keeps the division in SecondsFor defined.
TransferDeadline::TransferDeadline(std::chrono::milliseconds grace, int64_t bytesPerSecond)
    : grace(grace), bytesPerSecond(bytesPerSecond > 0 ? bytesPerSecond : 1) {}

// With a grace of 60000 ms and 2048 bytes per second, 1 MiB is allowed 60 + 512 = 572 seconds.
double TransferDeadline::SecondsFor(int64_t bytes) const {
    return std::chrono::duration<double>(grace).count() +
           static_cast<double>(bytes) / static_cast<double>(bytesPerSecond);
}

bool TransferDeadline::Passed(int64_t bytes) const {
    const double elapsed =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return elapsed > SecondsFor(bytes);
}

void CurlGlobalInitOnce() {
    // The static is initialized once even when threads race here, and it keeps a failed result, so
    // each later call throws too.
    static const CURLcode result = curl_global_init(CURL_GLOBAL_DEFAULT);
    if (result != CURLE_OK) {
        throw std::runtime_error(std::string("curl_global_init failed: ") +
                                 curl_easy_strerror(result));
    }
}

void SetSharedTransferOptions(CURL* easy, std::string_view url, char* errorBuffer,
                              const char* protocols, long maxRedirects,
                              const std::string& caBundlePath, const char* userAgent) {
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, errorBuffer);
    // Without this curl may use signals for timeouts, which is unsafe in a program with several
    // threads.
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, protocols);
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, IsHttps(url) ? "https" : "http,https");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, maxRedirects);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    // Left alone when not given: a null would drop curl's built-in bundle, not restore it.
    if (!caBundlePath.empty()) curl_easy_setopt(easy, CURLOPT_CAINFO, caBundlePath.c_str());
    curl_easy_setopt(easy, CURLOPT_USERAGENT, userAgent);
}

void ReceiveBoundedBody(CURL* easy, BoundedBody& sink) {
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &OnBoundedBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &sink);
    // Curl calls the progress callback only when this is 0; without it neither `stop` nor
    // `deadline` would be looked at.
    curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &OnBoundedBodyProgress);
    curl_easy_setopt(easy, CURLOPT_XFERINFODATA, &sink);
}

}  // namespace sc
