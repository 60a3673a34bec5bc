// SPDX-License-Identifier: Apache-2.0
#include "core/ButtonToyLink.h"

#include "core/LocalizationService.h"
#include "engine/scene/Node.h"

namespace sc {

// Picks the button's picture from the service's current language, once in Start and again on each
// notification from the service.
ButtonToyLink::ButtonToyLink(LocalizationService& service) : service_(service) {
    ExposeField("backgroundImage", &backgroundImage);
}

ButtonToyLink::~ButtonToyLink() {
    // The callback captures this, so it must not outlive the component; token_ is 0 before Start.
    if (token_) service_.Unsubscribe(token_);
}

void ButtonToyLink::Start() {
    token_ = service_.Subscribe([this] { Localize(); });
    Localize();
}

void ButtonToyLink::Localize() {
    if (!backgroundImage) return;
    if (!backgroundImage->image) backgroundImage->AddImage();
    backgroundImage->image->sprite =
        service_.CurrentLanguage() == "Korean" ? buttonKO : buttonNonKO;
}

}  // namespace sc
