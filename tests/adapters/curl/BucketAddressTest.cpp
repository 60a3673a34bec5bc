// SPDX-License-Identifier: Apache-2.0
// Bucket addresses, object URLs and file URIs, as libcurl's URL API reads and writes them; and
// the port's file URI helper, whose URIs the client must decode to the same path.

#include <gtest/gtest.h>

#include <stdexcept>

#include "adapters/curl/BucketAddress.h"
#include "adapters/curl/CurlStorage.h"
#include "adapters/curl/UriPath.h"
#include "features/catalogue/NamingRules.h"
#include "ports/FileUri.h"

namespace sc {
namespace {

TEST(BucketAddressTest, FormsObjectUrlsForEveryAddressForm) {
    struct Case {
        const char* address;
        const char* objectPath;
        BucketAddress::Scheme scheme;
        const char* url;
    };
    const Case cases[] = {
        {"gs://sound-cards", "videos/a.mp4", BucketAddress::Scheme::Http,
         "https://storage.googleapis.com/sound-cards/videos/a.mp4"},
        {"GS://sound-cards/", "/premiums/b.mp4", BucketAddress::Scheme::Http,
         "https://storage.googleapis.com/sound-cards/premiums/b.mp4"},
        {"gs://sound-cards/pack one/", "videos/a.mp4", BucketAddress::Scheme::Http,
         "https://storage.googleapis.com/sound-cards/pack%20one/videos/a.mp4"},
        {"https://cdn.example.com/root/", "videos/a b.mp4", BucketAddress::Scheme::Http,
         "https://cdn.example.com/root/videos/a%20b.mp4"},
        {"HTTP://127.0.0.1:8080", "videos/\xED\x95\x9C.mp4", BucketAddress::Scheme::Http,
         "http://127.0.0.1:8080/videos/%ED%95%9C.mp4"},
        // Only the unreserved characters and the separators stay as they are.
        {"http://h", "a+b&c=d?#%/~x-y_z.", BucketAddress::Scheme::Http,
         "http://h/a%2Bb%26c%3Dd%3F%23%25/~x-y_z."},
        // A CDN token in the query goes with every object.
        {"https://cdn.example.com/root?token=abc", "videos/a.mp4", BucketAddress::Scheme::Http,
         "https://cdn.example.com/root/videos/a.mp4?token=abc"},
        {"file:///srv/demo bucket", "videos/a.mp4", BucketAddress::Scheme::File,
         "file:///srv/demo%20bucket/videos/a.mp4"},
        {"file:///srv/demo%20bucket/", "videos/a.mp4", BucketAddress::Scheme::File,
         "file:///srv/demo%20bucket/videos/a.mp4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        const BucketAddress bucket = BucketAddress::Parse(c.address);
        EXPECT_EQ(bucket.GetScheme(), c.scheme);
        EXPECT_EQ(bucket.ObjectUrl(c.objectPath), c.url);
    }
}

TEST(BucketAddressTest, UnusableAddressesGiveAReasonAndNeverAThrowingStorage) {
    for (const char* address : {"", "bucket-name", "ftp://host/x", "s3://bucket", "gs://",
                                "gs:///x", "http://", "https:///path", "http://bad host/x",
                                "http://h:99999/x", "file://otherhost/srv", "file://relative/x"}) {
        SCOPED_TRACE(address);
        EXPECT_THROW(BucketAddress::Parse(address), std::invalid_argument);
        EXPECT_FALSE(CheckBucketAddress(address).empty());
        // The app asks for a reference and a download whatever the address; neither throws.
        auto storage = CreateCurlStorage(address);
        ASSERT_NE(storage, nullptr);
        EXPECT_NE(storage->GetReference("videos/a.mp4"), nullptr);
    }
    EXPECT_NE(CheckBucketAddress("ftp://host/bucket").find("ftp://"), std::string::npos);
    EXPECT_EQ(CheckBucketAddress("https://cdn.example.com/root"), "");
    // The reason never repeats a secret of the address.
    const std::string reason = CheckBucketAddress("ftp://user:hunter2@host/x?sig=s3cr3t");
    EXPECT_EQ(reason.find("hunter2"), std::string::npos) << reason;
    EXPECT_EQ(reason.find("s3cr3t"), std::string::npos) << reason;
}

TEST(BucketAddressTest, LoggedAddressesHaveTheirSecretsRemoved) {
    const BucketAddress bucket = BucketAddress::Parse("https://me:pw@cdn.example.com/b?token=t0k");
    EXPECT_EQ(bucket.RedactedBaseUrl(), "https://***@cdn.example.com/b");
    EXPECT_EQ(RedactUrl("https://cdn.example.com/b/a.mp4?X-Amz-Signature=abc"),
              "https://cdn.example.com/b/a.mp4?***");
    EXPECT_EQ(RedactUrl("http://127.0.0.1:8080/videos/a.mp4"),
              "http://127.0.0.1:8080/videos/a.mp4");
    EXPECT_EQ(RedactUrl("not a url"), "(an address that is not a URL)");
}

TEST(BucketAddressTest, FileUrisDecodeToLocalPaths) {
    struct Case {
        const char* uri;
        const char* path;
    };
    const Case cases[] = {
        {"file:///data/clips/video_01.mp4", "/data/clips/video_01.mp4"},
        {"file:///data/my clips/a.mp4", "/data/my clips/a.mp4"},
        {"file:///data/my%20clips/%ED%95%9C.mp4", "/data/my clips/\xED\x95\x9C.mp4"},
        {"FILE://localhost/data/a.mp4", "/data/a.mp4"},
        // A '%' that starts no escape is taken as it is.
        {"file:///data/sale 100%/a.mp4", "/data/sale 100%/a.mp4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.uri);
        EXPECT_EQ(FileUriToPath(c.uri), c.path);
    }
    for (const char* bad : {"/data/a.mp4", "http://host/a.mp4", "file://host/a.mp4",
                            "file://data/a.mp4", "file:///a%00.mp4"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(FileUriToPath(bad), std::invalid_argument);
    }
}

TEST(BucketAddressTest, TheAppsFileUrisRoundTripThroughTheClient) {
    for (const char* folder :
         {"/data/sale 100%", "/data/%41%", "/data/\xEB\x82\xB4 \xED\x81\xB4\xEB\xA6\xBD",
          "/data/a+b&c=d?#", "/data/plain", "/data/\\ tab\t\x0F%20"}) {
        SCOPED_TRACE(folder);
        EXPECT_EQ(FileUriToPath(FileUriFromPath(std::string(folder) + "/x.mp4")),
                  std::string(folder) + "/x.mp4");
        EXPECT_EQ(FileUriToPath(LocalVideoUrl(folder, "videos/p1video_01.mp4")),
                  std::string(folder) + "/p1video_01.mp4");
    }
    EXPECT_EQ(FileUriFromPath("/data/sale 100%/a.mp4"), "file:///data/sale%20100%25/a.mp4");
}

}  // namespace
}  // namespace sc
