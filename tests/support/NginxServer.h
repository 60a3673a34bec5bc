// SPDX-License-Identifier: Apache-2.0
#pragma once
// A real web server for the download tests: Debian's nginx, started on a free loopback port with
// a configuration generated into a temporary folder (single process, no daemon, every path inside
// that folder, so it runs as root and as a normal user alike), serving a bucket folder with
// ETags, Last-Modified and byte ranges as nginx does for static files. Its access log records,
// per request, the method, path, status, body bytes sent and the conditional headers, so a test
// can see what went over the wire. Stopped (and its folder removed) when destroyed.

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace sc::test {

class NginxServer {
public:
    struct Request {
        std::string method;
        std::string path;  // as requested, decoded, without the query: "/videos/a b.mp4"
        int status = 0;
        int64_t bodyBytes = 0;  // sent
        std::string range;      // "" when the request had none
        std::string ifRange;
        std::string ifNoneMatch;
    };

    // Serves `bucket`. `extraServerConfig` is added inside the server block, for example
    // "location /slow/ { limit_rate 20m; }". Throws std::runtime_error when nginx cannot start.
    explicit NginxServer(std::filesystem::path bucket, std::string extraServerConfig = "");
    ~NginxServer();
    NginxServer(const NginxServer&) = delete;
    NginxServer& operator=(const NginxServer&) = delete;

    static constexpr const char* kBinary = "/usr/sbin/nginx";

    std::string BaseUrl() const;  // "http://127.0.0.1:PORT"
    int Port() const { return port; }
    // The requests logged so far, in order. nginx writes a request's line once its reply has
    // gone out, so this waits (briefly) until at least `atLeast` are there.
    std::vector<Request> Requests(size_t atLeast = 0) const;
    // Body bytes sent for the requests from index `from` on.
    int64_t BytesSentSince(size_t from) const;

private:
    bool TryStart(int port, std::string& error);

    std::filesystem::path bucket;
    std::string extraConfig;
    std::filesystem::path folder;
    int port = 0;
    pid_t pid = -1;
};

}  // namespace sc::test
