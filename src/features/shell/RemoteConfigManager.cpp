// SPDX-License-Identifier: Apache-2.0
#include "features/shell/RemoteConfigManager.h"

#include <charconv>
#include <ctime>
#include <iomanip>
#include <sstream>
#include <vector>

#include "base/Log.h"
#include "core/AppContext.h"
#include "engine/jobs/JobPool.h"
#include "engine/scene/Runtime.h"
#include "features/ui/Popup.h"
#include "ports/Device.h"

namespace sc {
namespace {

// The defaults, in the order they are added.
const std::pair<const char*, ConfigValue> kDefaults[] = {
    {"propertyname_string", ConfigValue{std::string("default local string")}},
    {"propertyname_int", ConfigValue{int64_t{1}}},
    {"propertyname_float", ConfigValue{1.0}},
    {"propertyname_bool", ConfigValue{false}},
};

// Integers become doubles, so values beyond 2^53 can lose their lowest digits. The last line
// expects a bool; std::get throws if the variant holds anything else.
FieldValue ToField(const ConfigValue& value) {
    if (const auto* text = std::get_if<std::string>(&value)) return *text;
    if (const auto* integer = std::get_if<int64_t>(&value)) return static_cast<double>(*integer);
    if (const auto* number = std::get_if<double>(&value)) return *number;
    return std::get<bool>(value);
}

// Splits at the dots and reads each piece as an unsigned number: "1.2.10" gives 1, 2, 10. An empty
// piece counts as 0, so "1..3" gives 1, 0, 3. Text with no digits at all, such as "" or ".", gives
// no result.
std::optional<std::vector<uint64_t>> VersionParts(const std::string& version) {
    std::vector<uint64_t> parts;
    bool anyDigit = false;
    size_t start = 0;
    // The comparison includes the end position so that an empty piece after a trailing dot is
    // still read: "1." gives 1, 0.
    while (start <= version.size()) {
        size_t end = version.find('.', start);
        if (end == std::string::npos) end = version.size();
        uint64_t part = 0;
        if (end > start) {
            const char* first = version.data() + start;
            const char* last = version.data() + end;
            const auto [stop, error] = std::from_chars(first, last, part);
            // Rejects a number too large for 64 bits as well as a piece with leftover characters,
            // such as "2b", where parsing stops before the end.
            if (error != std::errc{} || stop != last) return std::nullopt;
            anyDigit = true;
        }
        parts.push_back(part);
        start = end + 1;
    }
    if (!anyDigit) return std::nullopt;
    return parts;
}

std::string LocalDateTime(std::chrono::system_clock::time_point when) {
    const std::time_t t = std::chrono::system_clock::to_time_t(when);
    // localtime_r fills a caller-owned struct, so it does not share the static buffer that
    // localtime uses.
    std::tm local{};
    localtime_r(&t, &local);
    std::ostringstream text;
    text << std::put_time(&local, "%c");
    return text.str();
}

}  // namespace

// `RemoteConfigManager.defaults.KEY` for the automation: the defaults as they were handed over.
class RemoteConfigManager::DefaultsView : public Reflectable {
public:
    // The names are fixed here from kDefaults, but the values are looked up in the owner on each
    // query. Until OnDependencies has stored the defaults, each name answers with an empty value
    // and count is 0. The view keeps a reference to its owner, which must outlive it.
    explicit DefaultsView(const RemoteConfigManager& owner) {
        for (const auto& [key, value] : kDefaults) {
            const std::string name = key;
            Expose(name, [&owner, name] {
                const ConfigDefaults defaults = owner.Defaults();
                const auto it = defaults.find(name);
                return it == defaults.end() ? FieldValue{} : ToField(it->second);
            });
        }
        Expose("count",
               [&owner] { return FieldValue{static_cast<double>(owner.Defaults().size())}; });
    }
};

// The view receives this object while it is still being constructed; that works because its
// constructor only captures the reference and reads nothing through it.
RemoteConfigManager::RemoteConfigManager(AppContext& context)
    : context_(context), defaultsView_(std::make_unique<DefaultsView>(*this)) {
    Expose("defaults",
           [this] { return FieldValue{static_cast<const Reflectable*>(defaultsView_.get())}; });
    ExposeField("popup", &popup);
}

RemoteConfigManager::~RemoteConfigManager() {
    StopClient();
}

// Destroying the client waits for a report running on its worker; nothing arrives afterwards.
// The reports use `client_` meanwhile, so it stays set until the client is gone.
void RemoteConfigManager::StopClient() {
    owned_.reset();
    client_ = nullptr;
}

ConfigDefaults RemoteConfigManager::Defaults() const {
    return defaults_;
}

void RemoteConfigManager::Start() {
    // A client is created only if the context has a factory and none is owned yet, so a repeated
    // Start keeps the existing one.
    if (context_.remoteConfigClient && !owned_) {
        owned_ = context_.remoteConfigClient();
        client_ = owned_.get();
    }
    if (!client_) {
        OnDependencies(kRemoteConfigNotConfigured);
        return;
    }
    // The client reports on its worker; the steps after each report run on the main thread.
    client_->CheckAndFixDependenciesAsync([this, &jobs = GetRuntime().Jobs()](int status) {
        // This callback runs on the client's worker, so it does no more than queue the next step.
        // The job pool was captured on the calling thread, which spares the worker a call to
        // GetRuntime.
        jobs.Post([this, status] { OnDependencies(status); }, LifeToken());
    });
}

void RemoteConfigManager::OnDestroy() {
    StopClient();
}

void RemoteConfigManager::OnDependencies(int status) {
    if (!client_) return;  // stopped since the report was made
    if (status != kRemoteConfigAvailable) {
        log::Error("Could not resolve all remote configuration dependencies: {}", status);
        return;
    }
    // The same set goes to the client and into defaults_, where DefaultsView reads it. It is
    // handed over before CheckVersion starts the fetch.
    ConfigDefaults defaults;
    for (const auto& [key, value] : kDefaults) defaults.emplace(key, value);
    defaults_ = defaults;
    client_->SetDefaults(defaults);
    CheckVersion();
}

void RemoteConfigManager::CheckVersion() {
    if (!client_) return;
    // No cache: every start asks the service for fresh values.
    client_->FetchAsync(std::chrono::seconds(0),
                        [this, &jobs = GetRuntime().Jobs()](const FetchTaskResult& task) {
                            // The result is captured by value because the job runs after this
                            // callback's reference may have ended.
                            jobs.Post([this, task] { VersionFetchComplete(task); }, LifeToken());
                        });
}

// The task's flags only choose a log line. Whether the check goes on depends on the client's own
// fetch status: anything but Success returns before a value is read.
void RemoteConfigManager::VersionFetchComplete(const FetchTaskResult& fetchTask) {
    if (!client_) return;  // stopped since the report was made
    if (fetchTask.isCanceled) {
        log::Info("Fetch canceled.");
    } else if (fetchTask.isFaulted) {
        log::Info("Fetch encountered an error.");
    } else if (fetchTask.isCompleted) {
        log::Info("Fetch completed successfully!");
    }
    const RemoteConfigInfo info = client_->Info();
    switch (info.lastFetchStatus) {
        case LastFetchStatus::Pending:
            log::Info("Latest Fetch call still pending.");
            // Nothing here waits or tries again; the version check ends for this fetch.
            return;
        case LastFetchStatus::Failure:
            if (info.lastFetchFailureReason == FetchFailureReason::Throttled) {
                log::Info("Fetch throttled until {}", LocalDateTime(info.throttledEndTime));
            } else if (info.lastFetchFailureReason == FetchFailureReason::Error) {
                log::Info("Fetch failed for unknown reason");
            }
            return;
        case LastFetchStatus::Success:
            break;
        default:
            return;
    }
    log::Info("Remote data loaded and ready.");
    // Activation comes before the reads below, so that they can return what this fetch brought.
    client_->ActivateFetched();
    const std::string published = client_->GetString("version");
    const std::string link = client_->GetString("app_link_android");
    const std::string running = context_.device.ApplicationVersion();
    log::Info("Application version: {}", running);
    // Three outcomes: no value when either text is not a version, false when the running version
    // is equal or higher, and true when the published one is higher. Only true reaches the popup.
    const std::optional<bool> newer = IsNewer(running, published);
    if (!newer) {
        log::Warn("Version check skipped: \"{}\" and \"{}\" are not both versions", running,
                  published);
        return;
    }
    if (*newer && popup) {
        // The link is set before the popup is updated, so it is already in place when UpdatePopup
        // runs.
        popup->SetExternExtra(link);
        popup->UpdatePopup();
    }
}

// Compares part by part as numbers, and the first difference decides. Running "1.9" against
// published "1.10" is true because 9 < 10, though a text comparison would order them the other
// way. Running "2.0" against "1.9.9" is false at the first part.
std::optional<bool> RemoteConfigManager::IsNewer(const std::string& running,
                                                 const std::string& published) {
    const auto a = VersionParts(running);
    const auto v = VersionParts(published);
    if (!a || !v) return std::nullopt;
    const size_t n = std::max(a->size(), v->size());
    for (size_t i = 0; i < n; ++i) {
        // A missing part counts as 0, so "1.2" and "1.2.0" are equal, while "1.2" against "1.2.1"
        // is older.
        const uint64_t x = i < a->size() ? (*a)[i] : 0;
        const uint64_t y = i < v->size() ? (*v)[i] : 0;
        if (x != y) return x < y;
    }
    return false;
}

}  // namespace sc
