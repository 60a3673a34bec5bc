// SPDX-License-Identifier: Apache-2.0
#pragma once
// RemoteConfigManager: at its first frame, checks whether a newer version of the app has been
// published. It runs the remote configuration client's dependency check, hands it the local
// defaults, fetches fresh values and, when the published "version" is higher than the app's own,
// has the dialog show the update notice that opens "app_link_android".
//
// The client reports on its worker thread; each report is posted to the main thread through the
// runtime's job pool, and the steps after it (logging, reading values, giving the dialog its link
// and update flag) run there at the next frame's delivery point. A report that arrives after the
// component has gone is dropped.

#include <memory>
#include <optional>
#include <string>

#include "engine/scene/Component.h"
#include "ports/RemoteConfig.h"

namespace sc {

struct AppContext;
class Popup;

class RemoteConfigManager : public Component {
public:
    static constexpr const char* kTypeName = "RemoteConfigManager";

    explicit RemoteConfigManager(AppContext& context);
    ~RemoteConfigManager() override;

    // The defaults handed to the client; empty until the dependency check has passed.
    ConfigDefaults Defaults() const;
    Popup* popup = nullptr;  // set in the scene

    void Start() override;
    void OnDestroy() override;
    void CheckVersion();
    void VersionFetchComplete(const FetchTaskResult& fetchTask);

    // Whether `published` is a higher version than `running`. A version is a dotted string of
    // digits; parts are compared as numbers from the left, a missing part counting as 0. Empty
    // versions or ones with anything but digits and dots are never higher or lower: nullopt.
    static std::optional<bool> IsNewer(const std::string& running, const std::string& published);

private:
    class DefaultsView;
    void OnDependencies(int status);
    void StopClient();

    AppContext& context_;
    std::unique_ptr<IRemoteConfig> owned_;
    // The client for the reports: still set while the client is being destroyed.
    IRemoteConfig* client_ = nullptr;
    ConfigDefaults defaults_;
    std::unique_ptr<DefaultsView> defaultsView_;
};

}  // namespace sc
