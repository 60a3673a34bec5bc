// SPDX-License-Identifier: Apache-2.0
#include "adapters/curl/CurlRemoteConfig.h"

#include <curl/curl.h>
#include <spdlog/fmt/fmt.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>

#include "adapters/curl/CurlGlobal.h"
#include "adapters/curl/CurlHandles.h"
#include "adapters/curl/UriPath.h"
#include "base/Log.h"

namespace sc {
namespace {

// Fetches a JSON object of settings over curl and serves its values as text, falling back to
// defaults. Public asynchronous calls queue jobs that one worker thread runs in order; Fetch does
// the transfer there and stores the parsed values in fetched_, and they become readable only after
// ActivateFetched copies them to active_. Two mutexes split the state: jobsMutex_ guards the queue
// and the stopping flag, valuesMutex_ the values and the fetch status. Neither is held during a
// transfer, so readers are not blocked by a slow server.
constexpr const char* kUserAgent = "SoundCards-Config/1";

std::string LowerScheme(const std::string& address) {
    const size_t colon = address.find("://");
    if (colon == std::string::npos) return {};
    std::string scheme = address.substr(0, colon);
    std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return scheme;
}

// What one fetch gathers: the body callback fills `received`, OnHeader fills `retryAfter`, and
// `status` is read from the handle after the transfer.
struct Transfer {
    BoundedBody received;
    long status = 0;
    std::string retryAfter;
};

// Curl passes one complete header line per call. Returning anything but the full byte count would
// make curl fail the transfer, so lines of no interest are also reported as consumed.
size_t OnHeader(char* data, size_t size, size_t count, void* user) {
    auto& t = *static_cast<Transfer*>(user);
    const size_t bytes = size * count;
    std::string_view line(data, bytes);
    if (line.starts_with("HTTP/")) {
        t.retryAfter.clear();  // a redirect's headers belong to the redirect
        return bytes;
    }
    constexpr std::string_view kRetryAfter = "retry-after:";
    if (line.size() > kRetryAfter.size()) {
        std::string name(line.substr(0, kRetryAfter.size()));
        // Header names are case-insensitive, so the name is lowered before it is compared.
        std::transform(name.begin(), name.end(), name.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        if (name == kRetryAfter) {
            std::string value(line.substr(kRetryAfter.size()));
            const auto notSpace = [](unsigned char c) { return !std::isspace(c); };
            value.erase(value.begin(), std::find_if(value.begin(), value.end(), notSpace));
            // Also removes the line ending: "Retry-After: 120\r\n" is stored as "120".
            // RetryAfterSeconds accepts nothing around the digits, so an untrimmed value would be
            // discarded.
            value.erase(std::find_if(value.rbegin(), value.rend(), notSpace).base(), value.end());
            t.retryAfter = value;
        }
    }
    return bytes;
}

// Retry-After in whole seconds; an HTTP date or anything else is not used.
std::optional<std::chrono::seconds> RetryAfterSeconds(const std::string& text) {
    long long seconds = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seconds);
    // The whole text must be one number: an empty text, "120s" and "-5" all give no value, and the
    // caller then uses its default back-off.
    if (error != std::errc{} || end != text.data() + text.size() || seconds < 0)
        return std::nullopt;
    // Capped at one day, so a huge value cannot block fetching for longer: 100000 becomes 86400.
    return std::chrono::seconds(std::min<long long>(seconds, 24 * 3600));
}

// The text of a remote value: strings as they are, integers in decimal, decimals in their
// shortest exact form, booleans as "true" or "false".
std::string ConfigValueText(const ConfigValue& value) {
    if (const auto* text = std::get_if<std::string>(&value)) return *text;
    if (const auto* integer = std::get_if<int64_t>(&value)) return std::to_string(*integer);
    if (const auto* number = std::get_if<double>(&value)) return fmt::format("{}", *number);
    return std::get<bool>(value) ? "true" : "false";
}

}  // namespace

CurlRemoteConfig::CurlRemoteConfig(std::string address, CurlRemoteConfigOptions options)
    : address_(std::move(address)), options_(std::move(options)) {}

// The flag is set under the mutex so that the worker cannot miss it between testing its condition
// and going to sleep. cancel_ then makes the progress callback abort a running transfer, and the
// join waits until the worker has also run the jobs still queued, each told that it is canceled.
CurlRemoteConfig::~CurlRemoteConfig() {
    {
        std::lock_guard lock(jobsMutex_);
        stopping_ = true;
    }
    cancel_ = true;
    wake_.notify_all();
    if (worker_.joinable()) worker_.join();
}

void CurlRemoteConfig::Post(Job job) {
    // Counted before the job is queued, so the worker's decrement cannot come first.
    if (options_.outstanding) ++*options_.outstanding;
    std::lock_guard lock(jobsMutex_);
    jobs_.push_back(std::move(job));
    // The thread starts with the first job; a client that never posts one has nothing to join.
    if (!worker_.joinable()) worker_ = std::thread([this] { WorkerLoop(); });
    wake_.notify_one();
}

void CurlRemoteConfig::WorkerLoop() {
    std::unique_lock lock(jobsMutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
        // Past the wait, an empty queue means stopping. While jobs remain the loop goes on, so
        // stopping drains the queue instead of dropping reports.
        if (jobs_.empty()) return;
        Job job = std::move(jobs_.front());
        jobs_.pop_front();
        const bool canceled = stopping_;
        // Released while the job runs, so that a handler can post another call without
        // deadlocking.
        lock.unlock();
        try {
            job(canceled);
        } catch (const std::exception& e) {
            // An exception leaving the thread function would terminate the program; here it costs
            // only this job, and the count below still goes down.
            log::Error("Remote configuration handler failed: {}", e.what());
        }
        if (options_.outstanding) --*options_.outstanding;
        lock.lock();
    }
}

// Tests for an empty address, then the scheme, then libcurl's start-up. A failed start-up is
// reported with the same status as an unsupported scheme, and only the log tells them apart.
int CurlRemoteConfig::DependencyStatus() const {
    if (address_.empty()) return kRemoteConfigNotConfigured;
    const std::string scheme = LowerScheme(address_);
    if (scheme != "http" && scheme != "https" && scheme != "file")
        return kRemoteConfigUnsupportedAddress;
    try {
        CurlGlobalInitOnce();
    } catch (const std::exception& e) {
        log::Error("{}", e.what());
        return kRemoteConfigUnsupportedAddress;
    }
    return kRemoteConfigAvailable;
}

void CurlRemoteConfig::CheckAndFixDependenciesAsync(std::function<void(int status)> done) {
    // Ignores the canceled flag: the check makes no transfer, so it reports a real status during
    // shutdown too.
    Post([this, done = std::move(done)](bool) {
        if (done) done(DependencyStatus());
    });
}

void CurlRemoteConfig::SetDefaults(const ConfigDefaults& defaults) {
    std::lock_guard lock(valuesMutex_);
    defaults_ = defaults;
}

void CurlRemoteConfig::FetchAsync(std::chrono::seconds cacheExpiration,
                                  std::function<void(const FetchTaskResult&)> done) {
    Post([this, cacheExpiration, done = std::move(done)](bool canceled) {
        FetchTaskResult result;
        if (canceled) {
            // A job drained at shutdown skips the transfer but still calls `done`.
            result.isCanceled = true;
        } else {
            result = Fetch(cacheExpiration);
        }
        if (done) done(result);
    });
}

// Records and builds a faulted result. It locks valuesMutex_ itself, so a caller must have
// released that mutex first.
FetchTaskResult CurlRemoteConfig::Fail(FetchFailureReason reason, std::string error) {
    log::Warn("Remote configuration from {} not fetched: {}", RedactUrl(address_), error);
    std::lock_guard lock(valuesMutex_);
    info_.lastFetchStatus = LastFetchStatus::Failure;
    info_.lastFetchFailureReason = reason;
    FetchTaskResult result;
    result.isFaulted = true;
    result.error = std::move(error);
    return result;
}

// Runs on the worker thread. A recent success is tested before the throttle, so a caller content
// with the cached values succeeds even while throttled; only when both tests let it through is a
// request made.
FetchTaskResult CurlRemoteConfig::Fetch(std::chrono::seconds cacheExpiration) {
    {
        std::lock_guard lock(valuesMutex_);
        // With an expiration of 3600 s and a success 600 s ago this completes without a transfer;
        // an expiration of 0 always goes on. The steady clock keeps changes of the system time out
        // of the comparison.
        if (everSucceeded_ && std::chrono::steady_clock::now() - lastSuccess_ < cacheExpiration) {
            info_.lastFetchStatus = LastFetchStatus::Success;
            FetchTaskResult cached;
            cached.isCompleted = true;
            return cached;
        }
        if (std::chrono::system_clock::now() < info_.throttledEndTime) {
            info_.lastFetchStatus = LastFetchStatus::Failure;
            info_.lastFetchFailureReason = FetchFailureReason::Throttled;
            FetchTaskResult throttled;
            throttled.isFaulted = true;
            throttled.error = "fetching is throttled";
            return throttled;
        }
        info_.lastFetchStatus = LastFetchStatus::Pending;
    }
    if (const int status = DependencyStatus(); status != kRemoteConfigAvailable)
        return Fail(FetchFailureReason::Error,
                    "the address cannot be fetched from (status " + std::to_string(status) + ")");

    const CurlEasy handle(curl_easy_init());
    if (!handle) return Fail(FetchFailureReason::Error, "could not create a curl handle");
    CURL* easy = handle.get();
    Transfer transfer;
    transfer.received.limit = options_.maxDocumentBytes;
    // The atomic cancel_ is polled, not stopping_, because the callback runs without jobsMutex_.
    transfer.received.stop = &cancel_;
    char errorBuffer[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(easy, CURLOPT_URL, address_.c_str());
    SetSharedTransferOptions(easy, address_, errorBuffer, "http,https,file", options_.maxRedirects,
                             options_.caBundlePath, kUserAgent);
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS,
                     static_cast<long>(options_.connectTimeout.count()));
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(options_.timeout.count()));
    ReceiveBoundedBody(easy, transfer.received);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &OnHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, &transfer);
    const CURLcode code = curl_easy_perform(easy);
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &transfer.status);

    // No deadline is set on this body, so the abort comes from cancel_. It is reported as
    // canceled, not faulted, though the stored status still becomes a failure.
    if (code == CURLE_ABORTED_BY_CALLBACK) {
        std::lock_guard lock(valuesMutex_);
        info_.lastFetchStatus = LastFetchStatus::Failure;
        info_.lastFetchFailureReason = FetchFailureReason::Error;
        FetchTaskResult canceled;
        canceled.isCanceled = true;
        return canceled;
    }
    // Curl reports this only as a write error, so it is tested before the general code check to
    // give a useful message.
    if (transfer.received.tooLarge)
        return Fail(
            FetchFailureReason::Error,
            "the document is larger than " + std::to_string(options_.maxDocumentBytes) + " bytes");
    if (code == CURLE_UNSUPPORTED_PROTOCOL) {
        // The first request's protocol is allowed: this is where a redirect went.
        char* target = nullptr;
        // The string belongs to the handle and must not be freed.
        curl_easy_getinfo(easy, CURLINFO_EFFECTIVE_URL, &target);
        return Fail(FetchFailureReason::Error,
                    "refused a redirect to " + (target ? RedactUrl(target) : std::string("?")) +
                        " (an https address is only ever redirected to https)");
    }
    if (code != CURLE_OK)
        return Fail(FetchFailureReason::Error,
                    errorBuffer[0] != '\0' ? errorBuffer : curl_easy_strerror(code));
    if (transfer.status == 429 || transfer.status == 503) {
        // "120" waits 120 s; a date or a missing header waits defaultThrottle.
        const auto wait = RetryAfterSeconds(transfer.retryAfter).value_or(options_.defaultThrottle);
        {
            std::lock_guard lock(valuesMutex_);
            info_.throttledEndTime =
                std::chrono::time_point_cast<std::chrono::system_clock::duration>(
                    std::chrono::system_clock::now() + wait);
        }
        return Fail(FetchFailureReason::Throttled, "HTTP " + std::to_string(transfer.status) +
                                                       ", throttled for " +
                                                       std::to_string(wait.count()) + " s");
    }
    if (transfer.status >= 400)
        return Fail(FetchFailureReason::Error, "HTTP " + std::to_string(transfer.status));

    const nlohmann::json document = nlohmann::json::parse(transfer.received.body, nullptr, false);
    // Without exceptions, so that every failure (numbers out of range too) ends here.
    if (document.is_discarded())
        return Fail(FetchFailureReason::Error, "the document is not valid JSON");
    if (!document.is_object())
        return Fail(FetchFailureReason::Error, "the document is not a JSON object");
    ConfigDefaults values;
    for (const auto& [key, value] : document.items()) {
        if (value.is_string()) {
            values[key] = value.get<std::string>();
        } else if (value.is_boolean()) {
            // Unsigned numbers count as integers too. One above the int64_t maximum, such as
            // 9223372036854775808, would not fit and falls through to the double branch, where it
            // may lose precision.
            values[key] = value.get<bool>();
        } else if (value.is_number_integer() &&
                   (!value.is_number_unsigned() ||
                    value.get<uint64_t>() <=
                        static_cast<uint64_t>(std::numeric_limits<int64_t>::max()))) {
            values[key] = value.get<int64_t>();
        } else if (value.is_number()) {
            values[key] = value.get<double>();
        } else {
            log::Warn(
                "Remote configuration from {}: \"{}\" is not a string, number or boolean; left out",
                RedactUrl(address_), key);
        }
    }
    std::lock_guard lock(valuesMutex_);
    // Replaced whole and only after every check, so a failed fetch leaves the earlier values in
    // place.
    fetched_ = std::move(values);
    hasUnactivated_ = true;
    everSucceeded_ = true;
    lastSuccess_ = std::chrono::steady_clock::now();
    info_.lastFetchStatus = LastFetchStatus::Success;
    FetchTaskResult completed;
    completed.isCompleted = true;
    return completed;
}

RemoteConfigInfo CurlRemoteConfig::Info() const {
    std::lock_guard lock(valuesMutex_);
    return info_;
}

// Returns true once per stored document; a fetch answered from the cache leaves nothing new to
// activate. The active set is replaced, not merged, so a key gone from the document returns to its
// default.
bool CurlRemoteConfig::ActivateFetched() {
    std::lock_guard lock(valuesMutex_);
    if (!hasUnactivated_) return false;
    active_ = fetched_;
    hasUnactivated_ = false;
    return true;
}

// An activated value wins over a default. An unknown key gives "", the same as a value that is an
// empty string.
std::string CurlRemoteConfig::GetString(const std::string& key) const {
    std::lock_guard lock(valuesMutex_);
    if (auto it = active_.find(key); it != active_.end()) return ConfigValueText(it->second);
    if (auto it = defaults_.find(key); it != defaults_.end()) return ConfigValueText(it->second);
    return {};
}

}  // namespace sc
