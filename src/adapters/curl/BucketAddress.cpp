// SPDX-License-Identifier: Apache-2.0
#include "adapters/curl/BucketAddress.h"

#include <stdexcept>

#include "adapters/curl/CurlHandles.h"
#include "adapters/curl/UriPath.h"

namespace sc {
namespace {

constexpr std::string_view kPublicGcsEndpoint = "https://storage.googleapis.com/";
constexpr const char* kExpected = "expected http://, https://, gs:// or file://";

std::string TrimTrailingSlashes(std::string text) {
    while (!text.empty() && text.back() == '/') text.pop_back();
    return text;
}

// Gives "" both for a part that is absent and for a curl error. `owned` frees curl's string after
// the copy.
std::string Part(CURLU* url, CURLUPart part, unsigned flags = 0) {
    char* text = nullptr;
    if (curl_url_get(url, part, &text, flags) != CURLUE_OK) return {};
    const CurlString owned(text);
    return owned.get();
}

[[noreturn]] void Refuse(const std::string& reason) {
    throw std::invalid_argument(reason);
}

}  // namespace

// Inside the body a bare `baseUrl` would be the parameter, already moved from, hence `this->`.
BucketAddress::BucketAddress(Scheme scheme, std::string baseUrl, std::string query)
    : scheme(scheme), baseUrl(std::move(baseUrl)), query(std::move(query)) {
    redactedBaseUrl = RedactUrl(this->baseUrl);
}

BucketAddress BucketAddress::Parse(std::string_view address) {
    if (address.empty()) Refuse("the address is empty (" + std::string(kExpected) + ")");
    const CurlUrl url(curl_url());
    if (!url) throw std::bad_alloc();
    const std::string text(address);
    const CURLUcode set = curl_url_set(url.get(), CURLUPART_URL, text.c_str(),
                                       CURLU_NON_SUPPORT_SCHEME | CURLU_ALLOW_SPACE);
    if (set != CURLUE_OK) {
        Refuse(std::string("the address is not a URL (") + curl_url_strerror(set) + "; " +
               kExpected + ")");
    }
    const std::string scheme = Part(url.get(), CURLUPART_SCHEME);  // curl lower-cases it
    const std::string shown = RedactUrl(text);
    // curl reads "https:///x" as host "x"; an address written that way has no host.
    const size_t afterScheme = text.find("://");
    const bool emptyAuthority =
        afterScheme != std::string::npos && text.compare(afterScheme + 3, 1, "/") == 0;

    if (scheme == "http" || scheme == "https" || scheme == "gs") {
        if (emptyAuthority || Part(url.get(), CURLUPART_HOST).empty()) {
            Refuse(shown + " names no " + (scheme == "gs" ? "bucket" : "host"));
        }
    }
    if ((scheme == "http" || scheme == "https") && text.find(' ') != std::string::npos) {
        Refuse(shown + " holds a space; write it as %20");
    }
    if (scheme == "http" || scheme == "https") {
        const std::string query = Part(url.get(), CURLUPART_QUERY);
        curl_url_set(url.get(), CURLUPART_QUERY, nullptr, 0);
        curl_url_set(url.get(), CURLUPART_FRAGMENT, nullptr, 0);
        return BucketAddress(Scheme::Http, TrimTrailingSlashes(Part(url.get(), CURLUPART_URL)),
                             query);
    }
    if (scheme == "gs") {
        if (!Part(url.get(), CURLUPART_QUERY).empty() || !Part(url.get(), CURLUPART_USER).empty()) {
            Refuse(shown + ": a gs:// address is a bucket name and a folder, nothing more");
        }
        const std::string name = Part(url.get(), CURLUPART_HOST);
        // Object names may hold any character: the folder is decoded and escaped again.
        const std::string folder =
            TrimTrailingSlashes(Part(url.get(), CURLUPART_PATH, CURLU_URLDECODE));
        return BucketAddress(
            Scheme::Http, std::string(kPublicGcsEndpoint) + name + EscapePathSegments(folder), {});
    }
    if (scheme == "file") {
        // Decoded and escaped again, so a folder written with raw spaces still forms valid URLs.
        const std::string folder = TrimTrailingSlashes(FileUriToPath(text));
        return BucketAddress(Scheme::File, "file://" + EscapePathSegments(folder), {});
    }
    Refuse(shown + " has the unknown scheme \"" + scheme + "://\" (" + kExpected + ")");
}

std::string BucketAddress::ObjectUrl(std::string_view objectPath) const {
    while (!objectPath.empty() && objectPath.front() == '/') objectPath.remove_prefix(1);
    // The base has no slash at its end and the path none at its start, so exactly one joins them.
    std::string url = baseUrl + "/" + EscapePathSegments(objectPath);
    if (!query.empty()) url += "?" + query;
    return url;
}

}  // namespace sc
