// SPDX-License-Identifier: Apache-2.0
#pragma once
// LocalizedText: a text label that shows the text of a localization key, looked up at first-frame
// set-up and again whenever the language is set. When no table could be read it shows the key
// itself, and leaves reporting why to whoever read the tables (once, not once per label).

#include <string>

#include "engine/scene/Component.h"

namespace sc {

class LocalizationService;

class LocalizedText : public Component {
public:
    LocalizedText(LocalizationService& service, std::string key);
    ~LocalizedText() override;

    void Start() override;
    void Localize();

    std::string key;

private:
    LocalizationService& service_;
    int token_ = 0;
};

}  // namespace sc
