/*
 * Checks how bucket addresses and object paths turn into request URLs, and how file URIs and local
 * paths convert into one another. Each test walks a table of literal inputs, and a trace names the
 * row that failed. No state passes from row to row, because each one is parsed afresh.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/curl/BucketAddress.h"
#include "platform/curl/CurlStorage.h"
#include "platform/curl/UriPath.h"

namespace sc {
namespace {

TEST(BucketAddressTest, FormsObjectUrlsForEveryAddressForm) {
    struct Case {
        const char* address;
        const char* objectPath;
        BucketAddress::Scheme scheme;
        const char* url;
    };
    // One slash joins address and path, whether the address ends in one, the path starts with one,
    // or neither does. Escapes cover UTF-8 bytes, so a single Hangul syllable becomes %ED%95%9C. A
    // folder given with a raw space or with %20 ends up as %20 both times, never as %2520.
    const Case cases[] = {
        {"gs://sound-cards", "videos/a.mp4", BucketAddress::Scheme::Http,
         "https://storage.googleapis.com/sound-cards/videos/a.mp4"},
        {"GS://sound-cards/", "/premiums/b.mp4", BucketAddress::Scheme::Http,
         "https://storage.googleapis.com/sound-cards/premiums/b.mp4"},
        {"https://cdn.example.com/root/", "videos/a b.mp4", BucketAddress::Scheme::Http,
         "https://cdn.example.com/root/videos/a%20b.mp4"},
        {"HTTP://127.0.0.1:8080", "videos/\xED\x95\x9C.mp4", BucketAddress::Scheme::Http,
         "http://127.0.0.1:8080/videos/%ED%95%9C.mp4"},
        // Only the unreserved characters and the separators stay as they are.
        {"http://h", "a+b&c=d?#%/~x-y_z.", BucketAddress::Scheme::Http,
         "http://h/a%2Bb%26c%3Dd%3F%23%25/~x-y_z."},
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

TEST(BucketAddressTest, RejectsAddressesItCannotServe) {
    for (const char* address :
         {"", "bucket-name", "ftp://host/x", "s3://bucket", "gs://", "gs:///x", "http://",
          "https:///path", "file://otherhost/srv", "file://relative/x"}) {
        SCOPED_TRACE(address);
        EXPECT_THROW(BucketAddress::Parse(address), std::invalid_argument);
    }
    // The message has to quote the address, so that a wrong setting can be found from the error
    // alone.
    try {
        CreateCurlStorage("ftp://host/bucket");
        FAIL() << "an ftp bucket was accepted";
    } catch (const std::invalid_argument& e) {
        EXPECT_NE(std::string(e.what()).find("ftp://host/bucket"), std::string::npos) << e.what();
    }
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
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.uri);
        EXPECT_EQ(FileUriToPath(c.uri), c.path);
    }
    // The last three are a truncated escape, one that is not hexadecimal, and a null byte, which
    // would end the path early in C calls.
    for (const char* bad :
         {"/data/a.mp4", "http://host/a.mp4", "file://host/a.mp4", "file://data/a.mp4",
          "file:///a%2", "file:///a%zz.mp4", "file:///a%00.mp4"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(FileUriToPath(bad), std::invalid_argument);
    }
    EXPECT_EQ(PathToFileUri("/data/my clips/a+b.mp4"), "file:///data/my%20clips/a%2Bb.mp4");
}

}  // namespace
}  // namespace sc
