// SPDX-License-Identifier: Apache-2.0
#pragma once
// SettingsManager: the handlers of the settings page's link buttons. Each opens one address from
// the settings in the system browser. The toy shop's address follows the device language, not the
// user-interface language.

#include "engine/scene/Component.h"

namespace sc {

struct AppContext;

class SettingsManager : public Component {
public:
    static constexpr const char* kTypeName = "SettingsManager";

    explicit SettingsManager(AppContext& context);

    void OnClickPrivacy();
    // toyShopLinkKorean on a device whose system language is Korean, toyShopLinkOther otherwise.
    void OnClickBuyToy();
    void OnClickDeveloper();

private:
    AppContext& context_;
};

}  // namespace sc
