#pragma once
// libcurl's process-wide set-up, done once before the first handle is made, and the options
// every transfer of this program shares.

#include <string>

namespace sc {

// Throws std::runtime_error when libcurl cannot start; later calls throw the same way.
void CurlGlobalInitOnce();

// On `easy` (a CURL*): messages into `errorBuffer`, no signals, `protocols` for the first request
// and only http and https after a redirect, at most `maxRedirects` of them, TLS peers and host
// names verified (against `caBundlePath` when it is not empty), and `userAgent`.
void SetSharedTransferOptions(void* easy, char* errorBuffer, const char* protocols,
                              long maxRedirects, const std::string& caBundlePath,
                              const char* userAgent);

}  // namespace sc
