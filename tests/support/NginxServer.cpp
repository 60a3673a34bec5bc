// SPDX-License-Identifier: Apache-2.0
#include "support/NginxServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace sc::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Binds to port 0, which makes the kernel pick an unused port, and reads the choice back with
// getsockname. The socket is closed before returning, so the port is not reserved for nginx; the
// constructor's retries cover that gap.
int FreePort() {
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    // An in-out argument: getsockname takes the buffer size from it and writes the address length
    // back.
    socklen_t length = sizeof(address);
    ::getsockname(s, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(s);
    return ntohs(address.sin_port);
}

// Probes with a bare TCP connect and sends no request; TryStart polls it to learn when the port is
// being listened on.
bool Accepts(int port) {
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    const bool ok = ::connect(s, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
    ::close(s);
    return ok;
}

// A file that cannot be opened reads as an empty string rather than an error, so Requests can poll
// the access log before it exists.
std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// nginx writes "-" for an empty field; fields are tab-separated, the header values quoted.
std::string Field(const std::string& text) {
    std::string value = text;
    // The size check keeps a lone quote from being taken as both the opening and the closing one.
    // A logged `"-"` loses its quotes here and then becomes the empty string below.
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
        value = value.substr(1, value.size() - 2);
    }
    return value == "-" ? std::string() : value;
}

std::string DecodePath(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        // Both hex digits must be present: "%20" at the end of the text is decoded, while a
        // trailing "%2" is copied as it stands. Two characters that do not start with a hex digit
        // make std::stoi throw.
        if (text[i] == '%' && i + 2 < text.size()) {
            out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
            // Skips the two digits; the loop's own increment steps past the last of them.
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

}  // namespace

// The bucket path is made absolute because nginx resolves a relative root against its prefix,
// which TryStart sets to the temporary folder.
NginxServer::NginxServer(fs::path bucketFolder, std::string extraServerConfig)
    : bucket(fs::absolute(std::move(bucketFolder))), extraConfig(std::move(extraServerConfig)) {
    if (!fs::exists(kBinary)) {
        throw std::runtime_error(std::string(kBinary) +
                                 " is missing: scripts/bootstrap.sh installs nginx-light");
    }
    // A writable array, since mkdtemp replaces the X characters in place with the name it created.
    char pattern[] = "/tmp/sc-nginx-XXXXXX";
    if (::mkdtemp(pattern) == nullptr) throw std::runtime_error("mkdtemp failed");
    folder = pattern;
    fs::create_directories(folder / "temp");
    std::string error;
    // A free port may be taken between the look and nginx's bind; then another one is tried.
    for (int attempt = 0; attempt < 5; ++attempt) {
        if (TryStart(FreePort(), error)) return;
    }
    // The destructor does not run when a constructor throws, so the folder has to be removed here.
    fs::remove_all(folder);
    throw std::runtime_error("nginx did not start: " + error);
}

// Returns true with `pid` and `port` set once the candidate port accepts connections. On failure
// it leaves both members alone, fills `error` and leaves no child running, so the constructor can
// call it again with another port.
bool NginxServer::TryStart(int candidate, std::string& error) {
    const fs::path config = folder / "nginx.conf";
    const std::string f = folder.string();
    // The temporary stream is flushed and closed at the end of this statement, before the fork, so
    // nginx reads a complete file. The order of the log_format fields must match the indexes used
    // in Requests.
    std::ofstream(config) << "daemon off;\n"
                             "master_process off;\n"
                             "worker_processes 1;\n"
                             "pid "
                          << f << "/nginx.pid;\n"
                          << "error_log " << f << "/error.log warn;\n"
                          << "events { worker_connections 256; }\n"
                             "http {\n"
                             "  log_format requests '$request_method\\t$request_uri\\t$status\\t"
                             "$body_bytes_sent\\t\"$http_range\"\\t\"$http_if_range\"\\t"
                             "\"$http_if_none_match\"';\n"
                          << "  access_log " << f << "/access.log requests;\n"
                          << "  client_body_temp_path " << f << "/temp/body;\n"
                          << "  proxy_temp_path " << f << "/temp/proxy;\n"
                          << "  fastcgi_temp_path " << f << "/temp/fastcgi;\n"
                          << "  uwsgi_temp_path " << f << "/temp/uwsgi;\n"
                          << "  scgi_temp_path " << f << "/temp/scgi;\n"
                          << "  default_type application/octet-stream;\n"
                             "  types { video/mp4 mp4; application/json json; }\n"
                             "  keepalive_requests 100000;\n"
                             "  server {\n"
                             "    listen 127.0.0.1:"
                          << candidate << ";\n"
                          << "    root " << bucket.string() << ";\n"
                          << "    " << extraConfig << "\n"
                          << "  }\n"
                             "}\n";
    const std::string errorLog = f + "/error.log";
    const pid_t child = ::fork();
    if (child < 0) {
        error = "fork failed";
        return false;
    }
    if (child == 0) {
        // Never outlive the test, whatever happens to it.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        const int null = ::open("/dev/null", O_RDWR);
        ::dup2(null, 0);
        ::dup2(null, 1);
        ::dup2(null, 2);
        ::execl(kBinary, kBinary, "-p", f.c_str(), "-c", config.c_str(), "-e", errorLog.c_str(),
                static_cast<char*>(nullptr));
        ::_exit(127);
    }
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (std::chrono::steady_clock::now() < deadline) {
        int status = 0;
        // With WNOHANG, waitpid returns 0 while nginx is still running. Getting the child's pid
        // means it has exited, for instance because the port was taken, and has been reaped, so no
        // kill is needed.
        if (::waitpid(child, &status, WNOHANG) == child) {
            error = ReadAll(errorLog);
            return false;
        }
        if (Accepts(candidate)) {
            pid = child;
            port = candidate;
            return true;
        }
        std::this_thread::sleep_for(5ms);
    }
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    error = "no answer on port " + std::to_string(candidate);
    return false;
}

NginxServer::~NginxServer() {
    // `pid` stays -1 unless a start succeeded. Waiting for the exit before removing the folder
    // keeps nginx from still writing into it.
    if (pid > 0) {
        ::kill(pid, SIGTERM);
        ::waitpid(pid, nullptr, 0);
    }
    // The error_code overload reports failure without a filesystem_error, which must not escape a
    // destructor.
    std::error_code e;
    fs::remove_all(folder, e);
}

std::string NginxServer::BaseUrl() const {
    return "http://127.0.0.1:" + std::to_string(port);
}

std::vector<NginxServer::Request> NginxServer::Requests(size_t atLeast) const {
    std::vector<Request> requests;
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    for (;;) {
        // Each round parses the whole log again, so earlier results are dropped to avoid
        // duplicates.
        requests.clear();
        std::istringstream lines(ReadAll(folder / "access.log"));
        std::string line;
        while (std::getline(lines, line)) {
            std::vector<std::string> fields;
            std::stringstream parts(line);
            std::string field;
            while (std::getline(parts, field, '\t')) fields.push_back(field);
            // Passes over a line that does not yet hold all seven fields, such as one read while
            // only partly written.
            if (fields.size() < 7) continue;
            Request r;
            r.method = fields[0];
            // The query is cut off before decoding, so an encoded "%3F" stays part of the path.
            // Without a '?', find gives npos and substr keeps everything.
            r.path = DecodePath(fields[1].substr(0, fields[1].find('?')));
            r.status = std::stoi(fields[2]);
            r.bodyBytes = std::stoll(fields[3]);
            r.range = Field(fields[4]);
            r.ifRange = Field(fields[5]);
            r.ifNoneMatch = Field(fields[6]);
            requests.push_back(std::move(r));
        }
        // Once the five seconds are up, the result may hold fewer than `atLeast` entries; callers
        // must check the size before indexing.
        if (requests.size() >= atLeast || std::chrono::steady_clock::now() > deadline) break;
        std::this_thread::sleep_for(2ms);
    }
    return requests;
}

// Waits only until `from` requests are logged, then sums whatever lies beyond them. With bodies of
// 10, 20, 30 and 40 bytes logged, `from` = 2 gives 70; with nothing past `from` the result is 0.
int64_t NginxServer::BytesSentSince(size_t from) const {
    int64_t total = 0;
    const auto requests = Requests(from);
    for (size_t i = from; i < requests.size(); ++i) total += requests[i].bodyBytes;
    return total;
}

}  // namespace sc::test
