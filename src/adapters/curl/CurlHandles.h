// SPDX-License-Identifier: Apache-2.0
#pragma once
// libcurl's handles owned by std::unique_ptr with their cleanup functions. Only the adapter's
// own files include this header (it brings in curl's), never a header the app or the host uses.

#include <curl/curl.h>

#include <memory>

namespace sc {

struct CurlEasyCleanup {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct CurlMultiCleanup {
    void operator()(CURLM* handle) const { curl_multi_cleanup(handle); }
};
struct CurlUrlCleanup {
    void operator()(CURLU* handle) const { curl_url_cleanup(handle); }
};
struct CurlSlistCleanup {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
struct CurlFree {
    void operator()(char* text) const { curl_free(text); }
};

using CurlEasy = std::unique_ptr<CURL, CurlEasyCleanup>;
using CurlMulti = std::unique_ptr<CURLM, CurlMultiCleanup>;
using CurlUrl = std::unique_ptr<CURLU, CurlUrlCleanup>;
using CurlHeaders = std::unique_ptr<curl_slist, CurlSlistCleanup>;
using CurlString = std::unique_ptr<char, CurlFree>;

}  // namespace sc
