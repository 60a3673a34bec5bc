#pragma once
// libcurl's process-wide set-up, done once before the first handle is made, and the options
// every transfer of this program shares. Only the adapter's own files include this header.

#include <curl/curl.h>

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

}  // namespace sc
