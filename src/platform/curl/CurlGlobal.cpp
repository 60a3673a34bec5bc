#include "platform/curl/CurlGlobal.h"

#include <curl/curl.h>

#include <stdexcept>
#include <string>

namespace sc {

void CurlGlobalInitOnce() {
    static const CURLcode result = curl_global_init(CURL_GLOBAL_DEFAULT);
    if (result != CURLE_OK) {
        throw std::runtime_error(std::string("curl_global_init failed: ") +
                                 curl_easy_strerror(result));
    }
}

}  // namespace sc
