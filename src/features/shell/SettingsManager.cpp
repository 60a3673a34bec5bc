// SPDX-License-Identifier: Apache-2.0
#include "features/shell/SettingsManager.h"

#include "core/AppContext.h"
#include "core/Settings.h"
#include "ports/Device.h"

namespace sc {

// Opens an address from the application settings through the device port when a settings button is
// pressed. The handlers read the address at the moment of the press, through the context reference
// kept here, so the context must outlive this component.
SettingsManager::SettingsManager(AppContext& context) : context_(context) {
    const Settings& settings = context_.settings;
    ExposeField("privacyLink", &settings.privacyLink);
    ExposeField("toyShopLinkKorean", &settings.toyShopLinkKorean);
    ExposeField("toyShopLinkOther", &settings.toyShopLinkOther);
    ExposeField("developerLink", &settings.developerLink);
}

void SettingsManager::OnClickPrivacy() {
    context_.device.OpenURL(context_.settings.privacyLink);
}

void SettingsManager::OnClickBuyToy() {
    // The match is exact, so an empty or differently spelled language name leads to
    // toyShopLinkOther.
    const bool koreanDevice = context_.device.SystemLanguage() == "Korean";
    context_.device.OpenURL(koreanDevice ? context_.settings.toyShopLinkKorean
                                         : context_.settings.toyShopLinkOther);
}

void SettingsManager::OnClickDeveloper() {
    context_.device.OpenURL(context_.settings.developerLink);
}

}  // namespace sc
