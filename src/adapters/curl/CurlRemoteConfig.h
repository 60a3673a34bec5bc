// SPDX-License-Identifier: Apache-2.0
#pragma once
// The remote configuration port on libcurl. The service publishes one JSON document, an object
// whose members are the remote values (strings, integers, decimals or booleans), at an http://,
// https:// or file:// address. A fetch reads the whole document; a 429 or 503 answer throttles
// further fetches until its Retry-After time. Fetches and dependency checks run one after
// another on a worker thread of the client, which reports their ends there.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "ports/RemoteConfig.h"

namespace sc {

struct CurlRemoteConfigOptions {
    std::chrono::milliseconds connectTimeout{10000};
    // The whole fetch, connection included, is abandoned after this long.
    std::chrono::milliseconds timeout{20000};
    long maxRedirects = 5;
    // A larger document is refused: the configuration is a few short values.
    size_t maxDocumentBytes = 1024 * 1024;
    // The back-off after a throttling answer without a usable Retry-After header.
    std::chrono::seconds defaultThrottle{60};
    // A CA bundle to verify TLS peers with instead of the system's; "" for the system's.
    std::string caBundlePath;
    // When set, counts the calls posted to the client whose reports have not run yet. Shared, so
    // that whoever watches it may outlive the client.
    std::shared_ptr<std::atomic<int>> outstanding;
};

class CurlRemoteConfig : public IRemoteConfig {
public:
    explicit CurlRemoteConfig(std::string address, CurlRemoteConfigOptions options = {});
    // Cancels a running fetch and waits for the worker; queued fetches end as canceled.
    ~CurlRemoteConfig() override;

    void CheckAndFixDependenciesAsync(std::function<void(int status)> done) override;
    void SetDefaults(const ConfigDefaults& defaults) override;
    void FetchAsync(std::chrono::seconds cacheExpiration,
                    std::function<void(const FetchTaskResult&)> done) override;
    RemoteConfigInfo Info() const override;
    bool ActivateFetched() override;
    std::string GetString(const std::string& key) const override;

private:
    using Job = std::function<void(bool canceled)>;
    void Post(Job job);
    void WorkerLoop();
    int DependencyStatus() const;
    FetchTaskResult Fetch(std::chrono::seconds cacheExpiration);
    FetchTaskResult Fail(FetchFailureReason reason, std::string error);

    const std::string address_;
    const CurlRemoteConfigOptions options_;

    mutable std::mutex valuesMutex_;
    ConfigDefaults defaults_;
    ConfigDefaults active_;
    ConfigDefaults fetched_;
    bool hasUnactivated_ = false;
    RemoteConfigInfo info_;
    std::chrono::steady_clock::time_point lastSuccess_{};
    bool everSucceeded_ = false;

    std::mutex jobsMutex_;
    std::condition_variable wake_;
    std::deque<Job> jobs_;
    bool stopping_ = false;
    std::atomic<bool> cancel_{false};
    std::thread worker_;
};

}  // namespace sc
