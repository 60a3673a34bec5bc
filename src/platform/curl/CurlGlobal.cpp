/*
 * Starts libcurl for the process and puts the common options on an easy handle. The start must
 * come before the first handle is created; the options are set again for each transfer.
 */
#include "platform/curl/CurlGlobal.h"

#include <curl/curl.h>

#include <stdexcept>
#include <string>

namespace sc {

// The static is initialized once even when threads race, and its result is kept, so a failed start
// is not retried.
void CurlGlobalInitOnce() {
    static const CURLcode result = curl_global_init(CURL_GLOBAL_DEFAULT);
    if (result != CURLE_OK) {
        throw std::runtime_error(std::string("curl_global_init failed: ") +
                                 curl_easy_strerror(result));
    }
}

void SetSharedTransferOptions(void* easy, char* errorBuffer, const char* protocols,
                              long maxRedirects, const std::string& caBundlePath,
                              const char* userAgent) {
    CURL* handle = static_cast<CURL*>(easy);
    // Curl keeps this pointer, so the buffer must live until the caller resets it.
    curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, errorBuffer);
    // Curl's timeouts must not use signals in a program with several threads.
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, protocols);
    curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(handle, CURLOPT_MAXREDIRS, maxRedirects);
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
    // Left alone when not given: a null would drop curl's built-in bundle, not restore it.
    if (!caBundlePath.empty()) curl_easy_setopt(handle, CURLOPT_CAINFO, caBundlePath.c_str());
    curl_easy_setopt(handle, CURLOPT_USERAGENT, userAgent);
}

}  // namespace sc
