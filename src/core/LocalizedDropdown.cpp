// SPDX-License-Identifier: Apache-2.0
#include "core/LocalizedDropdown.h"

#include "base/Log.h"
#include "core/AppContext.h"
#include "core/LocalizationService.h"
#include "engine/widgets/Dropdown.h"
#include "ports/Device.h"
#include "ports/Preferences.h"

namespace sc {

// Uses dictLang in both directions: Start turns the stored or device language into a list index,
// and OnChanged turns the caption shown back into a language name.
LocalizedDropdown::LocalizedDropdown(AppContext& context) : context_(context) {
    ExposeField("dropdown", &dropdown);
}

void LocalizedDropdown::Start() {
    if (!dropdown) return;
    std::string stored = context_.prefs.GetString(kLanguagePreference);
    if (stored.empty()) stored = context_.device.SystemLanguage();
    for (size_t i = 0; i < dictLang.size(); ++i) {
        const auto& [display, language] = dictLang[i];
        dropdown->SetOptionText(static_cast<int>(i), display);
        // A language that is not in dictLang matches no entry, so nothing is selected here.
        if (language == stored) dropdown->SetValueWithoutNotify(static_cast<int>(i));
    }
}

void LocalizedDropdown::OnChanged(int /*index*/) {
    // The caption is what the user sees chosen; the index is not trusted to match dictLang.
    const std::string caption = dropdown ? dropdown->CaptionText() : std::string();
    for (const auto& [display, language] : dictLang) {
        if (display != caption) continue;
        // This call runs the language listeners before it returns, so labels have looked up their
        // new texts by the time the preference is written.
        context_.localization.SetCurrentLanguage(language);
        context_.prefs.SetString(kLanguagePreference, language);
        log::Info("Language chosen: {}", language);
        return;
    }
    log::Error("Language chooser: no language for the caption \"{}\"", caption);
}

}  // namespace sc
