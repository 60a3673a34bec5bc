// SPDX-License-Identifier: Apache-2.0
#pragma once
// LocalizedDropdown: the language chooser. It fills its drop-down list with the three languages'
// display names and, at set-up, selects the entry of the language chosen last (preference
// "language") or, when nothing is stored, of the device language. Selecting at set-up only shows
// the entry; it does not set the language. A choice in the list sets the language and stores it.

#include <string>
#include <utility>
#include <vector>

#include "engine/scene/Component.h"

namespace sc {

struct AppContext;
class Dropdown;

class LocalizedDropdown : public Component {
public:
    static constexpr const char* kTypeName = "LocalizedDropdown";
    static constexpr const char* kLanguagePreference = "language";

    explicit LocalizedDropdown(AppContext& context);

    // Display name -> language name, in list order.
    const std::vector<std::pair<std::string, std::string>> dictLang{
        {"한국어", "Korean"},
        {"English", "English"},
        {"Bahasa Indonesia", "Indonesian"},
    };
    // The list this chooser drives; set in the scene.
    Dropdown* dropdown = nullptr;

    void Start() override;
    // The user's choice: maps the caption now shown to its language, sets it and stores it.
    void OnChanged(int index);

private:
    AppContext& context_;
};

}  // namespace sc
