// SPDX-License-Identifier: Apache-2.0
#pragma once
// A storage bucket's address, parsed once with libcurl's URL API: an http(s) base URL (a static
// host, a CDN or an S3-compatible store), a gs:// bucket name (served by the public HTTPS
// endpoint) or a file:// folder (the bundled demo bucket). Forms object URLs from object paths;
// a query in an http(s) address (a CDN token) is sent with every object.

#include <string>
#include <string_view>

namespace sc {

class BucketAddress {
public:
    enum class Scheme { Http, File };

    // Throws std::invalid_argument, with a reason for the user that never repeats a secret of
    // the address, for an empty address, an unknown scheme or a malformed URL.
    static BucketAddress Parse(std::string_view address);

    Scheme GetScheme() const { return scheme; }
    // The base URL without a trailing '/': "https://storage.googleapis.com/NAME", "file:///dir".
    const std::string& BaseUrl() const { return baseUrl; }
    // The base URL fit for the log and for stored records: no user name, password or query.
    const std::string& RedactedBaseUrl() const { return redactedBaseUrl; }
    // The URL of the object at `objectPath` ("videos/a b.mp4" -> BASE/videos/a%20b.mp4).
    std::string ObjectUrl(std::string_view objectPath) const;

private:
    BucketAddress(Scheme scheme, std::string baseUrl, std::string query);

    Scheme scheme;
    std::string baseUrl;
    std::string query;  // without its '?'; "" for none
    std::string redactedBaseUrl;
};

}  // namespace sc
