// SPDX-License-Identifier: Apache-2.0
#pragma once
// A loopback HTTP server for tests and benchmarks: serves the files of a folder on 127.0.0.1 (a
// free port) and fails on purpose where a test asks, per request path: an error status, a stream
// broken or reset part-way, a stall, a body shorter than its Content-Length, a body that is not
// the file, a body cut short with no length to tell, extra headers, a redirect, a body that never
// ends, and the file sent a few bytes at a time. It counts
// requests per path and distinct client connections, so a test can see retries and connection
// reuse. It can also serve over TLS with a certificate for 127.0.0.1 made when it starts.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>

namespace httplib {
class Server;
struct Request;
struct Response;
}  // namespace httplib

namespace sc {

class HttpFaultServer {
public:
    enum class FaultKind {
        Status,       // reply `status`, with the first `afterBytes` of the file as its body
        BreakStream,  // chunked reply; the connection closes after `afterBytes`
        Reset,        // the connection is reset (RST) after `afterBytes`
        Stall,        // nothing more is sent for `stall` after `afterBytes`, then the rest
        ShortBody,    // the full Content-Length is announced; only `afterBytes` are sent
        Redirect,     // 302 to `location`
        Body,         // 200 with `body` (and `headers`) instead of the file
        Headers,      // the file as usual, with `headers` added
        CloseAfter,   // the file without a length (the end of the connection ends it), cut
                      // after `afterBytes`: nothing in HTTP tells it from a whole one
        Endless,      // 200 with bytes that never end: chunked, or with `length` announced
        Trickle,      // the file, `bytesPerSecond` at a time
    };
    struct Fault {
        FaultKind kind = FaultKind::Status;
        int status = 503;
        int64_t afterBytes = 0;
        std::chrono::milliseconds stall{0};
        std::string location;
        std::map<std::string, std::string> headers;  // sent with a Status, Body or Headers reply
        std::string body;
        std::string contentType = "application/octet-stream";
        int64_t length = -1;  // Endless: the Content-Length it announces; -1 for none
        int64_t bytesPerSecond = 1;
        int times = -1;  // how many requests it strikes before the path is served normally; -1: all

        Fault Times(int count) const {
            Fault copy = *this;
            copy.times = count;
            return copy;
        }
        Fault Header(std::string name, std::string value) const {
            Fault copy = *this;
            copy.headers[std::move(name)] = std::move(value);
            return copy;
        }
    };
    static Fault Status(int status, int64_t bodyBytes = 0);
    static Fault BreakAfter(int64_t bytes);
    static Fault ResetAfter(int64_t bytes);
    static Fault StallAfter(int64_t bytes, std::chrono::milliseconds stall);
    static Fault ShortBody(int64_t sentBytes);
    static Fault Redirect(std::string location);
    static Fault Body(std::string body, std::string contentType);
    static Fault WithHeaders(std::map<std::string, std::string> headers);
    static Fault CloseAfter(int64_t bytes);
    static Fault Endless(int64_t announcedLength = -1);
    static Fault Trickle(int64_t bytesPerSecond);

    enum class Transport { Http, Https };

    // Starts serving `root` at once.
    explicit HttpFaultServer(std::filesystem::path root, Transport transport = Transport::Http);
    ~HttpFaultServer();
    HttpFaultServer(const HttpFaultServer&) = delete;
    HttpFaultServer& operator=(const HttpFaultServer&) = delete;

    int Port() const { return port; }
    std::string BaseUrl() const;  // "http://127.0.0.1:PORT" (or https://)
    // With Transport::Https: the certificate to trust (a PEM file), for a client's CA bundle.
    const std::string& CertificatePath() const { return certificatePath; }
    // `path` as requested, decoded, with its leading '/': "/videos/a b.mp4".
    void SetFault(const std::string& path, Fault fault);
    void ClearFaults();
    int RequestCount(const std::string& path) const;
    int ConnectionCount() const;
    // Body bytes sent so far by Endless and Trickle replies, all paths together.
    int64_t SentBytes() const { return sentBytes.load(); }

private:
    void Handle(const httplib::Request& request, httplib::Response& response);
    // Waits up to `duration`; returns early (false) when the server stops.
    bool WaitUnlessStopping(std::chrono::milliseconds duration);
    int FindSocket(int remotePort) const;
    void ResetConnection(int remotePort) const;

    std::filesystem::path root;
    Transport transport;
    std::string certificatePath;
    std::unique_ptr<httplib::Server> server;
    std::thread listener;
    std::atomic<bool> listenEnded{false};
    std::atomic<int64_t> sentBytes{0};
    int port = 0;

    mutable std::mutex mutex;
    std::condition_variable stopWake;
    bool stopping = false;
    std::map<std::string, Fault> faults;
    std::map<std::string, int> requestCounts;
    std::set<int> clientPorts;
};

}  // namespace sc
