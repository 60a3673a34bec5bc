#pragma once
// A storage bucket's address, parsed once: an http(s) base URL, a gs:// bucket name (served by the
// public HTTPS endpoint) or a file:// folder (the bundled demo bucket). Forms object URLs from
// object paths.

#include <string>
#include <string_view>

namespace sc {

class BucketAddress {
public:
    enum class Scheme { Http, File };

    // Throws std::invalid_argument for an empty address, an unknown scheme or a missing name.
    static BucketAddress Parse(std::string_view address);

    Scheme GetScheme() const { return scheme; }
    // The base URL without a trailing '/': "https://storage.googleapis.com/NAME", "file:///dir".
    const std::string& BaseUrl() const { return baseUrl; }
    // The URL of the object at `objectPath` ("videos/a b.mp4" -> BASE/videos/a%20b.mp4).
    std::string ObjectUrl(std::string_view objectPath) const;

private:
    BucketAddress(Scheme scheme, std::string baseUrl);

    Scheme scheme;
    std::string baseUrl;
};

}  // namespace sc
