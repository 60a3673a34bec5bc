// SPDX-License-Identifier: Apache-2.0
#pragma once
// A loopback TCP relay in front of a test server that breaks connections on purpose, as a phone's
// network does: the connection after CutNextAfter(n) is closed once n bytes of the server's reply
// (status line and headers included) have passed. Every other connection is relayed whole.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace sc::test {

class CuttingProxy {
public:
    explicit CuttingProxy(int targetPort);
    ~CuttingProxy();
    CuttingProxy(const CuttingProxy&) = delete;
    CuttingProxy& operator=(const CuttingProxy&) = delete;

    std::string BaseUrl() const;  // "http://127.0.0.1:PORT"
    void CutNextAfter(int64_t bytes);
    // Bytes of replies passed on to clients so far.
    int64_t BytesToClients() const { return toClients.load(); }

private:
    void AcceptLoop();
    void Relay(int client, int64_t cutAfter);

    int targetPort;
    int listener = -1;
    int port = 0;
    std::atomic<bool> stopping{false};
    std::atomic<int64_t> toClients{0};
    std::mutex mutex;
    int64_t nextCut = -1;
    std::vector<std::thread> relays;
    std::thread acceptor;
};

}  // namespace sc::test
