#pragma once
// libcurl's process-wide set-up, done once before the first handle is made.

namespace sc {

// Throws std::runtime_error when libcurl cannot start; later calls throw the same way.
void CurlGlobalInitOnce();

}  // namespace sc
