// SPDX-License-Identifier: Apache-2.0
#include "support/HttpFaultServer.h"

#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <vector>

namespace sc {
namespace {

// Serves files from a root folder over loopback HTTP or HTTPS and spoils chosen replies on
// request. Static factories build a Fault, SetFault files it under a request path, and Handle
// copies it out when that path is asked for and picks the reply by its kind. For file bodies
// Handle only sets up the response; httplib calls the stored providers later, so these share
// ownership of the open file. Handlers run on httplib's threads, and one mutex guards the faults,
// the counters and the stop flag. Waits inside replies end early once the destructor raises that
// flag.
constexpr size_t kChunk = 256 * 1024;

// A served file, read by offset as the response goes out.
class ServedFile {
public:
    // The size is taken once, here, and is what the replies announce; if the file shrinks
    // afterwards, Send fails at the short read.
    explicit ServedFile(const std::filesystem::path& path) : stream(path, std::ios::binary) {
        size = static_cast<int64_t>(std::filesystem::file_size(path));
    }
    int64_t Size() const { return size; }
    // Sends bytes [offset, end) to `sink`; false when the client has gone.
    bool Send(int64_t offset, int64_t end, httplib::DataSink& sink) {
        std::vector<char> buffer(kChunk);
        while (offset < end) {
            const auto count = static_cast<size_t>(std::min<int64_t>(kChunk, end - offset));
            // Seeking before each chunk lets a call start at any offset, wherever the previous one
            // left the stream.
            stream.seekg(offset);
            stream.read(buffer.data(), static_cast<std::streamsize>(count));
            // A short read sets the fail state, so a partly filled buffer is never sent as file
            // content.
            if (!stream) return false;
            if (!sink.write(buffer.data(), count)) return false;
            offset += static_cast<int64_t>(count);
        }
        return true;
    }

private:
    std::ifstream stream;
    int64_t size = 0;
};

// A self-signed certificate for 127.0.0.1, made fresh for each server.
struct TlsIdentity {
    EVP_PKEY* key = nullptr;
    X509* certificate = nullptr;
    TlsIdentity() {
        key = EVP_EC_gen("P-256");
        certificate = X509_new();
        if (key == nullptr || certificate == nullptr) throw std::runtime_error("no TLS identity");
        // The field counts from zero: 2 means X.509 version 3, which the extensions below require.
        X509_set_version(certificate, 2);
        ASN1_INTEGER_set(X509_get_serialNumber(certificate), 1);
        // Validity starts an hour in the past, so a small clock difference does not make the
        // certificate "not yet valid"; it ends a day from now.
        X509_gmtime_adj(X509_getm_notBefore(certificate), -3600);
        X509_gmtime_adj(X509_getm_notAfter(certificate), 24 * 3600);
        X509_set_pubkey(certificate, key);
        X509_NAME* name = X509_get_subject_name(certificate);
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                                   reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
        // Issuer and subject are the same name, as a self-signed certificate needs.
        X509_set_issuer_name(certificate, name);
        X509V3_CTX context;
        X509V3_set_ctx_nodb(&context);
        X509V3_set_ctx(&context, certificate, certificate, nullptr, nullptr, 0);
        // Clients that connect to an address match it against an IP entry in the alternative
        // names, so the CN alone would not do. CA:TRUE lets the certificate act as its own trust
        // anchor.
        for (const auto& [nid, value] : {std::pair{NID_subject_alt_name, "IP:127.0.0.1"},
                                         std::pair{NID_basic_constraints, "critical,CA:TRUE"}}) {
            X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
            X509_add_ext(certificate, extension, -1);
            X509_EXTENSION_free(extension);
        }
        // Signing comes last because the signature covers every field set above; a later change
        // would invalidate it.
        if (X509_sign(certificate, key, EVP_sha256()) == 0) {
            throw std::runtime_error("could not sign the test certificate");
        }
    }
    ~TlsIdentity() {
        X509_free(certificate);
        EVP_PKEY_free(key);
    }
    // Writes the certificate without its private key to a new temporary file and returns the path.
    // The caller owns the file; the server's destructor removes it.
    std::string WritePem() const {
        char pattern[] = "/tmp/sc-fault-server-XXXXXX.pem";
        // The 4 is the length of ".pem", which mkstemps must skip to find the X's it replaces in
        // the pattern.
        const int fd = ::mkstemps(pattern, 4);
        if (fd < 0) throw std::runtime_error("could not write the test certificate");
        FILE* file = ::fdopen(fd, "w");
        PEM_write_X509(file, certificate);
        std::fclose(file);
        return pattern;
    }
};

// Returns the port of the socket's own end, or of the other end when `peer` is set. The result is
// -1 for a descriptor that is closed, not a socket, not connected (when the peer is asked for) or
// not IPv4, so FindSocket can try any number.
int LocalPort(int fd, bool peer) {
    sockaddr_in address{};
    socklen_t length = sizeof(address);
    const int result = peer ? ::getpeername(fd, reinterpret_cast<sockaddr*>(&address), &length)
                            : ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    if (result != 0 || address.sin_family != AF_INET) return -1;
    return ntohs(address.sin_port);
}

HttpFaultServer::Fault FaultAfter(HttpFaultServer::FaultKind kind, int64_t afterBytes) {
    HttpFaultServer::Fault fault;
    fault.kind = kind;
    fault.afterBytes = afterBytes;
    return fault;
}

}  // namespace

// The body length travels in afterBytes, which Handle reads as a size for this kind and not as a
// cut position.
HttpFaultServer::Fault HttpFaultServer::Status(int status, int64_t bodyBytes) {
    Fault fault = FaultAfter(FaultKind::Status, bodyBytes);
    fault.status = status;
    return fault;
}

HttpFaultServer::Fault HttpFaultServer::BreakAfter(int64_t bytes) {
    return FaultAfter(FaultKind::BreakStream, bytes);
}

HttpFaultServer::Fault HttpFaultServer::ResetAfter(int64_t bytes) {
    return FaultAfter(FaultKind::Reset, bytes);
}

HttpFaultServer::Fault HttpFaultServer::StallAfter(int64_t bytes, std::chrono::milliseconds stall) {
    Fault fault = FaultAfter(FaultKind::Stall, bytes);
    fault.stall = stall;
    return fault;
}

// Handle still announces the full file size, so the client can tell that the body ended early.
HttpFaultServer::Fault HttpFaultServer::ShortBody(int64_t sentBytes) {
    return FaultAfter(FaultKind::ShortBody, sentBytes);
}

HttpFaultServer::Fault HttpFaultServer::Redirect(std::string location) {
    Fault fault;
    fault.kind = FaultKind::Redirect;
    fault.status = 302;
    fault.location = std::move(location);
    return fault;
}

HttpFaultServer::Fault HttpFaultServer::Body(std::string body, std::string contentType) {
    Fault fault;
    fault.kind = FaultKind::Body;
    fault.status = 200;
    fault.body = std::move(body);
    fault.contentType = std::move(contentType);
    return fault;
}

// This kind leaves the body alone: the file is served normally with these headers added.
HttpFaultServer::Fault HttpFaultServer::WithHeaders(std::map<std::string, std::string> headers) {
    Fault fault;
    fault.kind = FaultKind::Headers;
    fault.headers = std::move(headers);
    return fault;
}

HttpFaultServer::Fault HttpFaultServer::CloseAfter(int64_t bytes) {
    return FaultAfter(FaultKind::CloseAfter, bytes);
}

// A negative length announces none, and the reply is then sent chunked.
HttpFaultServer::Fault HttpFaultServer::Endless(int64_t announcedLength) {
    Fault fault;
    fault.kind = FaultKind::Endless;
    fault.length = announcedLength;
    return fault;
}

HttpFaultServer::Fault HttpFaultServer::Trickle(int64_t bytesPerSecond) {
    Fault fault;
    fault.kind = FaultKind::Trickle;
    // The floor of 1 keeps the rate usable as a divisor in Handle.
    fault.bytesPerSecond = std::max<int64_t>(1, bytesPerSecond);
    return fault;
}

HttpFaultServer::HttpFaultServer(std::filesystem::path rootFolder, Transport transport)
    : root(std::move(rootFolder)), transport(transport) {
    if (transport == Transport::Https) {
        const TlsIdentity identity;
        certificatePath = identity.WritePem();
        // The certificate path was written from this same identity, so a client that loads that
        // file trusts exactly this server.
        server = std::make_unique<httplib::SSLServer>(identity.certificate, identity.key);
    } else {
        server = std::make_unique<httplib::Server>();
    }
    // A high limit keeps httplib from closing a reused connection after a few requests, which
    // would add connections a test did not cause.
    server->set_keep_alive_max_count(100000);
    // Without this, small writes such as Trickle's could be held back and merged by the TCP stack.
    server->set_tcp_nodelay(true);
    // httplib routes HEAD requests to Get handlers too, so they are counted and use up faults like
    // GET requests.
    server->Get(".*", [this](const httplib::Request& request, httplib::Response& response) {
        Handle(request, response);
    });
    // The socket listens once bound, so clients can connect before the accept loop runs.
    port = server->bind_to_any_port("127.0.0.1");
    if (port <= 0) throw std::runtime_error("HttpFaultServer: could not bind a loopback port");
    listener = std::thread([this] {
        server->listen_after_bind();
        listenEnded = true;
    });
}

HttpFaultServer::~HttpFaultServer() {
    {
        // The flag changes under the mutex so that a reply which has just tested it and is about
        // to sleep cannot miss the wake-up.
        std::lock_guard lock(mutex);
        stopping = true;
    }
    stopWake.notify_all();
    // The server's stop does nothing before its accept loop has started, which would then wait
    // for a client for ever: wait for the loop (or its end) first.
    while (!server->is_running() && !listenEnded)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    server->stop();
    // The listening thread returns only after httplib's workers have finished, so no handler still
    // uses this object's members afterwards.
    listener.join();
    if (!certificatePath.empty()) std::filesystem::remove(certificatePath);
}

std::string HttpFaultServer::BaseUrl() const {
    return std::string(transport == Transport::Https ? "https" : "http") +
           "://127.0.0.1:" + std::to_string(port);
}

// Replaces any fault already set for the path. The key must equal the request's path exactly,
// leading slash included.
void HttpFaultServer::SetFault(const std::string& path, Fault fault) {
    std::lock_guard lock(mutex);
    faults[path] = std::move(fault);
}

// Replies already under way keep the copy of the fault that Handle took for them.
void HttpFaultServer::ClearFaults() {
    std::lock_guard lock(mutex);
    faults.clear();
}

int HttpFaultServer::RequestCount(const std::string& path) const {
    std::lock_guard lock(mutex);
    const auto found = requestCounts.find(path);
    return found == requestCounts.end() ? 0 : found->second;
}

// Ports are noted in Handle, so a client that has connected but sent no request yet is not
// counted.
int HttpFaultServer::ConnectionCount() const {
    std::lock_guard lock(mutex);
    return static_cast<int>(clientPorts.size());
}

// Sleeps for `duration` and returns true, or returns false at once when the server is stopping. A
// zero duration simply tests the flag.
bool HttpFaultServer::WaitUnlessStopping(std::chrono::milliseconds duration) {
    std::unique_lock lock(mutex);
    return !stopWake.wait_for(lock, duration, [this] { return stopping; });
}

int HttpFaultServer::FindSocket(int remotePort) const {
    // httplib does not hand out the socket, so find it by its two ends.
    rlimit limit{};
    ::getrlimit(RLIMIT_NOFILE, &limit);
    // The descriptor limit can be huge or unlimited, so the scan is capped.
    const int maxFd = static_cast<int>(std::min<rlim_t>(limit.rlim_cur, 65536));
    for (int fd = 0; fd < maxFd; ++fd) {
        // Both ends must match. A client in this same process has a socket with the two ports
        // swapped, and the listening socket has no peer, so neither is mistaken for the server's
        // end.
        if (LocalPort(fd, false) == port && LocalPort(fd, true) == remotePort) return fd;
    }
    return -1;
}

void HttpFaultServer::ResetConnection(int remotePort) const {
    const int fd = FindSocket(remotePort);
    if (fd < 0) return;
    // Disconnecting a TCP socket with AF_UNSPEC aborts it with an RST. The descriptor stays
    // open (httplib closes it later), so no other socket can take its number meanwhile.
    sockaddr unspecified{};
    unspecified.sa_family = AF_UNSPEC;
    ::connect(fd, &unspecified, sizeof(unspecified));
}

// Decides the reply in a fixed order. The request is counted and its fault taken first, even if
// the answer turns out to be 403 or 404. Redirect, Body, Status and Endless come before the check
// for a missing file, so they work on paths with no file behind them; the remaining kinds need a
// real file to serve.
void HttpFaultServer::Handle(const httplib::Request& request, httplib::Response& response) {
    std::optional<Fault> fault;
    {
        std::lock_guard lock(mutex);
        ++requestCounts[request.path];
        clientPorts.insert(request.remote_port);
        if (auto found = faults.find(request.path); found != faults.end()) {
            // Copied before the count goes down, since erase destroys the stored fault. With times
            // at 2, two requests get the fault and the third is served normally; a value of 0 or
            // less keeps it until it is replaced or cleared.
            fault = found->second;
            if (found->second.times > 0 && --found->second.times == 0) faults.erase(found);
        }
    }

    // The leading slash has to go: joining an absolute path to `root` would replace `root` instead
    // of extending it.
    const std::filesystem::path relative = std::filesystem::path(request.path).relative_path();
    for (const auto& part : relative) {
        if (part == "..") {
            response.status = 403;
            response.set_content("Forbidden\n", "text/plain");
            return;
        }
    }
    const std::filesystem::path file = root / relative;
    std::error_code error;
    // With the error argument, a path that cannot be examined gives false instead of an exception,
    // and ends as a 404.
    const bool exists = std::filesystem::is_regular_file(file, error);

    if (fault && fault->kind == FaultKind::Redirect) {
        response.status = fault->status;
        response.set_header("Location", fault->location);
        return;
    }
    if (fault && fault->kind == FaultKind::Body) {
        response.status = fault->status;
        for (const auto& [name, value] : fault->headers) response.set_header(name, value);
        response.set_content(fault->body, fault->contentType.c_str());
        return;
    }
    if (fault && fault->kind == FaultKind::Status) {
        response.status = fault->status;
        for (const auto& [name, value] : fault->headers) response.set_header(name, value);
        // The filler stays wherever the file is too short: a 10-byte body over a 4-byte file is
        // those 4 bytes and then six 'e's. A size of 0 sends "error\n" instead.
        std::string body(static_cast<size_t>(fault->afterBytes), 'e');
        if (exists && fault->afterBytes > 0) {
            std::ifstream in(file, std::ios::binary);
            in.read(body.data(), static_cast<std::streamsize>(body.size()));
        }
        response.set_content(body.empty() ? std::string("error\n") : body,
                             "application/octet-stream");
        return;
    }
    if (fault && fault->kind == FaultKind::Endless) {
        // Until the client leaves or the server stops; the bytes are never the same file.
        const auto block = std::make_shared<std::string>(64 * 1024, 'z');
        auto send = [this, block](httplib::DataSink& sink) {
            // Tested before each block, because a client that keeps reading would otherwise hold
            // up the server's stop.
            if (!WaitUnlessStopping(std::chrono::milliseconds(0))) return false;
            if (!sink.write(block->data(), block->size())) return false;
            sentBytes += static_cast<int64_t>(block->size());
            return true;
        };
        // A known length goes out as Content-Length; otherwise the reply is chunked and the client
        // cannot tell how much is coming.
        if (fault->length >= 0) {
            response.set_content_provider(
                static_cast<size_t>(fault->length), "application/octet-stream",
                [send](size_t, size_t, httplib::DataSink& sink) { return send(sink); });
        } else {
            response.set_chunked_content_provider(
                "application/octet-stream",
                [send](size_t, httplib::DataSink& sink) { return send(sink); });
        }
        return;
    }
    if (!exists) {
        response.status = 404;
        response.set_content("Not Found\n", "text/plain");
        return;
    }

    // Shared because the providers outlive this call and std::function needs copyable captures,
    // which a file stream is not. Each request opens its own, so no two replies move the same read
    // position.
    auto served = std::make_shared<ServedFile>(file);
    const int64_t size = served->Size();
    if (fault && fault->kind == FaultKind::Headers) {
        for (const auto& [name, value] : fault->headers) response.set_header(name, value);
        // With its headers in place the fault is spent, and the plain file reply below takes over.
        fault.reset();
    }
    if (!fault) {
        response.set_content_provider(
            static_cast<size_t>(size), "application/octet-stream",
            [served](size_t offset, size_t length, httplib::DataSink& sink) {
                // httplib passes the range to send, so a request for part of the file reads just
                // that part.
                const auto start = static_cast<int64_t>(offset);
                return served->Send(start, start + static_cast<int64_t>(length), sink);
            });
        return;
    }

    const Fault strike = *fault;
    if (strike.kind == FaultKind::Trickle) {
        // Ten pieces a second, or one byte at a time for rates below ten.
        const int64_t piece = std::max<int64_t>(1, strike.bytesPerSecond / 10);
        // For 2500 bytes a second a piece is 250 bytes and the pause 100 ms; for 4 a second it is
        // one byte every 250 ms.
        const auto pause = std::chrono::milliseconds(1000 * piece / strike.bytesPerSecond);
        response.set_content_provider(
            static_cast<size_t>(size), "application/octet-stream",
            [this, served, piece, pause, size](size_t offset, size_t, httplib::DataSink& sink) {
                const auto start = static_cast<int64_t>(offset);
                const int64_t end = std::min(size, start + piece);
                if (!served->Send(start, end, sink)) return false;
                sentBytes += end - start;
                // Returning false on stop ends the reply, so a slow transfer does not delay the
                // destructor.
                return WaitUnlessStopping(pause);
            });
        return;
    }
    const int remotePort = request.remote_port;
    // A position beyond the end strikes after the whole file: 500 on a 300-byte file cuts at 300.
    const int64_t cut = std::min(strike.afterBytes, size);
    if (strike.kind == FaultKind::CloseAfter) {
        response.set_header("Connection", "close");
        // No length is given here, so the close itself marks the end of the body and the client
        // has no count to check it against.
        response.set_content_provider(
            strike.contentType.c_str(),
            [this, served, cut, remotePort](size_t offset, httplib::DataSink& sink) {
                if (offset == 0) served->Send(0, cut, sink);
                // An orderly close, as if the whole body had been
                // sent: httplib would keep the connection open.
                if (const int fd = FindSocket(remotePort); fd >= 0) {
                    ::shutdown(fd, SHUT_RDWR);
                }
                return false;
            });
        return;
    }
    if (strike.kind == FaultKind::BreakStream) {
        response.set_chunked_content_provider(
            "application/octet-stream", [served, cut](size_t, httplib::DataSink& sink) {
                served->Send(0, cut, sink);
                return false;  // ends the connection without the closing chunk
            });
        return;
    }
    // Reset, ShortBody and Stall share this provider. All announce the full size and send the
    // bytes up to the cut: for a 1000-byte file cut at 300, the client is told 1000 and has been
    // sent 300 when the fault strikes.
    response.set_content_provider(static_cast<size_t>(size), "application/octet-stream",
                                  [this, served, strike, cut, size, remotePort](
                                      size_t offset, size_t, httplib::DataSink& sink) {
                                      // These faults play out in one call from the start of the
                                      // file; a call at any other offset ends the body.
                                      if (offset != 0) return false;
                                      if (!served->Send(0, cut, sink)) return false;
                                      switch (strike.kind) {
                                          case FaultKind::Reset:
                                              ResetConnection(remotePort);
                                              return false;
                                          case FaultKind::ShortBody:
                                              // Returning false makes httplib give up on the
                                              // connection with the announced length unmet, but
                                              // without the forced reset of the case above.
                                              return false;
                                          case FaultKind::Stall:
                                              if (!WaitUnlessStopping(strike.stall)) return false;
                                              // After the pause the rest follows from the cut, so
                                              // a client patient enough receives the complete
                                              // file.
                                              return served->Send(cut, size, sink);
                                          default:
                                              return false;
                                      }
                                  });
}

}  // namespace sc
