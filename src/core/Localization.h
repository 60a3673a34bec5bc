// SPDX-License-Identifier: Apache-2.0
#pragma once
// Localization: reads the text tables from the "Localization" folder when created and sets the
// language. The device language picks it (Korean, Indonesian, otherwise English), except that a
// language the user chose earlier in the language chooser (preference "language") wins.

#include <string>

#include "engine/scene/Component.h"

namespace sc {

struct AppContext;

class Localization : public Component {
public:
    static constexpr const char* kTypeName = "Localization";
    static constexpr const char* kFolder = "Localization";
    static constexpr const char* kLanguagePreference = "language";

    explicit Localization(AppContext& context);

    void Create() override;
    // Sets the current language (for language buttons).
    void SetLocalization(const std::string& localization);

    // The language for a device language name ("Korean" -> "Korean", "Japanese" -> "English").
    static std::string LanguageForDevice(const std::string& deviceLanguage);

private:
    AppContext& context_;
};

}  // namespace sc
