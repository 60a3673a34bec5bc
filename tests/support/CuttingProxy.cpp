// SPDX-License-Identifier: Apache-2.0
#include "support/CuttingProxy.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <stdexcept>

namespace sc::test {
namespace {

// Relays TCP connections between loopback clients and one target port, and can close a connection
// early after a set number of reply bytes. The accept thread starts a relay thread for each client
// it takes, and that thread opens its own connection to the target and copies bytes both ways.
// CutNextAfter leaves a limit under the mutex, which the accept thread hands to the next
// connection. Both loops check the stop flag between polls of at most 100 ms.
sockaddr_in Loopback(int port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    return address;
}

bool SendAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        // MSG_NOSIGNAL turns a write to a closed connection into an error return; without it
        // SIGPIPE would end the whole test process.
        const ssize_t sent = ::send(fd, data, size, MSG_NOSIGNAL);
        if (sent <= 0) return false;
        data += sent;
        size -= static_cast<size_t>(sent);
    }
    return true;
}

}  // namespace

CuttingProxy::CuttingProxy(int target) : targetPort(target) {
    listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = Loopback(0);
    if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        ::listen(listener, 16) != 0) {
        throw std::runtime_error("CuttingProxy: could not listen");
    }
    socklen_t length = sizeof(address);
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    // Port 0 let the kernel choose, so the real port is known only after getsockname.
    port = ntohs(address.sin_port);
    acceptor = std::thread([this] { AcceptLoop(); });
}

CuttingProxy::~CuttingProxy() {
    stopping = true;
    ::shutdown(listener, SHUT_RDWR);
    // The acceptor is joined first: it alone adds to relays, so the vector can no longer grow
    // while it is walked.
    acceptor.join();
    ::close(listener);
    for (auto& relay : relays) relay.join();
}

std::string CuttingProxy::BaseUrl() const {
    return "http://127.0.0.1:" + std::to_string(port);
}

void CuttingProxy::CutNextAfter(int64_t bytes) {
    std::lock_guard lock(mutex);
    nextCut = bytes;
}

void CuttingProxy::AcceptLoop() {
    while (!stopping) {
        pollfd waiting{listener, POLLIN, 0};
        if (::poll(&waiting, 1, 100) <= 0) continue;
        const int client = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) continue;
        int64_t cut = -1;
        {
            std::lock_guard lock(mutex);
            // Takes the limit and leaves -1 behind, so one call cuts one connection: with 500
            // waiting, this client gets 500 and the next gets -1, no limit.
            std::swap(cut, nextCut);
        }
        relays.emplace_back([this, client, cut] { Relay(client, cut); });
    }
}

void CuttingProxy::Relay(int client, int64_t cutAfter) {
    const int server = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = Loopback(targetPort);
    if (::connect(server, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
        ::close(server);
        ::close(client);
        return;
    }
    std::vector<char> buffer(64 * 1024);
    int64_t passed = 0;
    bool open = true;
    while (open && !stopping) {
        pollfd fds[2] = {{client, POLLIN, 0}, {server, POLLIN, 0}};
        if (::poll(fds, 2, 100) <= 0) continue;
        for (int i = 0; i < 2 && open; ++i) {
            if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            const int from = fds[i].fd;
            const int to = i == 0 ? server : client;
            size_t wanted = buffer.size();
            if (from == server && cutAfter >= 0) {
                // Reading no more than the remainder makes the cut exact: with a limit of 100 and
                // 70 passed, at most 30 bytes are read. A limit of 0 closes as soon as the server
                // has something to send.
                wanted = static_cast<size_t>(std::min<int64_t>(wanted, cutAfter - passed));
            }
            const ssize_t count = wanted == 0 ? 0 : ::recv(from, buffer.data(), wanted, 0);
            if (count <= 0 || !SendAll(to, buffer.data(), static_cast<size_t>(count))) {
                open = false;
                break;
            }
            if (from == server) {
                passed += count;
                toClients += count;
                if (cutAfter >= 0 && passed >= cutAfter) open = false;  // the network drops
            }
        }
    }
    ::close(server);
    ::close(client);
}

}  // namespace sc::test
