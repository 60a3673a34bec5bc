// SPDX-License-Identifier: Apache-2.0
#include "core/Localization.h"

#include "base/Log.h"
#include "core/AppContext.h"
#include "core/LocalizationService.h"
#include "ports/Device.h"
#include "ports/Preferences.h"

namespace sc {

// Create loads the text tables and then settles the starting language in the shared service;
// SetLocalization switches it later without writing the preference.
Localization::Localization(AppContext& context) : context_(context) {
    Expose("language", [this] { return FieldValue{context_.localization.CurrentLanguage()}; });
}

std::string Localization::LanguageForDevice(const std::string& deviceLanguage) {
    if (deviceLanguage == "Korean") return "Korean";
    if (deviceLanguage == "Indonesian") return "Indonesian";
    return "English";
}

void Localization::Create() {
    LocalizationService& service = context_.localization;
    try {
        service.ReadTables(context_.ContentPath(kFolder));
    } catch (const std::exception& e) {
        // A failed read is only logged, so the language below is still set.
        log::Error("{}", e.what());
    }
    std::string language = LanguageForDevice(context_.device.SystemLanguage());
    const std::string chosen = context_.prefs.GetString(kLanguagePreference);
    if (!chosen.empty()) language = chosen;
    // This must follow ReadTables, which sets "English" itself on success. A Korean device with a
    // stored "Indonesian" ends up with "Indonesian".
    service.SetCurrentLanguage(language);
    log::Info("Language: {}", language);
}

void Localization::SetLocalization(const std::string& localization) {
    context_.localization.SetCurrentLanguage(localization);
}

}  // namespace sc
