/*
 * Turns a bucket address into a base URL and joins object paths to it. Parse picks the form by
 * scheme: http and https keep their host and path, gs becomes a URL on the public Google Cloud
 * Storage endpoint, and file is decoded and encoded again. An address of another kind throws
 * std::invalid_argument. Trailing slashes are trimmed before the base is stored, because ObjectUrl
 * adds the separating slash itself.
 */
#include "platform/curl/BucketAddress.h"

#include <stdexcept>

#include "platform/curl/UriPath.h"

namespace sc {
namespace {

constexpr std::string_view kPublicGcsEndpoint = "https://storage.googleapis.com/";

// Changes ASCII letters alone, so the result does not depend on the locale.
std::string Lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

// Returns a view into the caller's text, which must outlive it.
std::string_view TrimTrailingSlashes(std::string_view text) {
    while (!text.empty() && text.back() == '/') text.remove_suffix(1);
    return text;
}

}  // namespace

BucketAddress::BucketAddress(Scheme scheme, std::string baseUrl)
    : scheme(scheme), baseUrl(std::move(baseUrl)) {}

BucketAddress BucketAddress::Parse(std::string_view address) {
    const size_t schemeEnd = address.find("://");
    // Without "://" the scheme stays empty, matches no branch below and ends in the final throw.
    const std::string scheme =
        schemeEnd == std::string_view::npos ? std::string() : Lower(address.substr(0, schemeEnd));
    const std::string_view rest =
        schemeEnd == std::string_view::npos ? std::string_view() : address.substr(schemeEnd + 3);

    if (scheme == "http" || scheme == "https") {
        const std::string_view host = rest.substr(0, rest.find('/'));
        if (host.empty()) {
            throw std::invalid_argument("bucket address has no host: \"" + std::string(address) +
                                        "\"");
        }
        // The scheme is written in lower case so curl's protocol allow-list matches it.
        return BucketAddress(Scheme::Http, scheme + "://" + std::string(TrimTrailingSlashes(rest)));
    }
    if (scheme == "gs") {
        const std::string_view name = TrimTrailingSlashes(rest);
        if (name.empty() || name.front() == '/') {
            throw std::invalid_argument("gs:// bucket address has no bucket name: \"" +
                                        std::string(address) + "\"");
        }
        return BucketAddress(Scheme::Http,
                             std::string(kPublicGcsEndpoint) + EncodePathSegments(name));
    }
    if (scheme == "file") {
        // Decoded and encoded again so a folder written with raw spaces still forms valid URLs.
        std::string folder = FileUriToPath(address);
        std::string_view trimmed = TrimTrailingSlashes(folder);
        return BucketAddress(Scheme::File, PathToFileUri(trimmed));
    }
    throw std::invalid_argument("unknown bucket address scheme in \"" + std::string(address) +
                                "\" (expected http://, https://, gs:// or file://)");
}

std::string BucketAddress::ObjectUrl(std::string_view objectPath) const {
    while (!objectPath.empty() && objectPath.front() == '/') objectPath.remove_prefix(1);
    return baseUrl + "/" + EncodePathSegments(objectPath);
}

}  // namespace sc
