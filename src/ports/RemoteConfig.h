// SPDX-License-Identifier: Apache-2.0
#pragma once
// Remote configuration port: published key/value settings fetched from a service, local defaults
// for keys the service has not delivered, an explicit activation of what a fetch brought, and the
// state of the last fetch. Asynchronous results are reported on a worker thread of the client.

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <variant>

namespace sc {

using ConfigValue = std::variant<std::string, int64_t, double, bool>;
using ConfigDefaults = std::map<std::string, ConfigValue>;

// Dependency check results: 0 means the service can be used.
enum RemoteConfigDependencyStatus : int {
    kRemoteConfigAvailable = 0,
    kRemoteConfigNotConfigured = 1,       // no service address was set
    kRemoteConfigUnsupportedAddress = 2,  // the address is not one this client can fetch from
};

enum class LastFetchStatus { Success = 0, Failure = 1, Pending = 2 };
enum class FetchFailureReason { Invalid = 0, Throttled = 1, Error = 2 };

struct RemoteConfigInfo {
    LastFetchStatus lastFetchStatus = LastFetchStatus::Pending;
    FetchFailureReason lastFetchFailureReason = FetchFailureReason::Invalid;
    // Fetching is refused until then after the service asked the client to back off.
    std::chrono::system_clock::time_point throttledEndTime{};
};

// How a fetch task ended: exactly one of the three holds.
struct FetchTaskResult {
    bool isCanceled = false;
    bool isFaulted = false;
    bool isCompleted = false;
    std::string error;  // why it faulted
};

class IRemoteConfig {
public:
    virtual ~IRemoteConfig() = default;
    // Reports one of the RemoteConfigDependencyStatus values, on a worker thread.
    virtual void CheckAndFixDependenciesAsync(std::function<void(int status)> done) = 0;
    virtual void SetDefaults(const ConfigDefaults& defaults) = 0;
    // Fetches fresh values unless the last successful fetch is younger than `cacheExpiration`.
    // `done` runs once, on a worker thread; destroying the client cancels a running fetch.
    virtual void FetchAsync(std::chrono::seconds cacheExpiration,
                            std::function<void(const FetchTaskResult&)> done) = 0;
    virtual RemoteConfigInfo Info() const = 0;
    // Makes the values of the last successful fetch current; false when there was nothing new.
    virtual bool ActivateFetched() = 0;
    // The current value of `key` as text: the activated value, else the default, else "".
    virtual std::string GetString(const std::string& key) const = 0;
};

}  // namespace sc
