// SPDX-License-Identifier: Apache-2.0
#include "core/LocalizedText.h"

#include "base/Log.h"
#include "core/LocalizationService.h"
#include "engine/scene/Node.h"

namespace sc {

LocalizedText::LocalizedText(LocalizationService& service, std::string k)
    : key(std::move(k)), service_(service) {
    ExposeField("key", &key);
}

LocalizedText::~LocalizedText() {
    if (token_) service_.Unsubscribe(token_);
}

void LocalizedText::Start() {
    token_ = service_.Subscribe([this] { Localize(); });
    Localize();
}

void LocalizedText::Localize() {
    Node& n = GetNode();
    if (!n.text) n.AddText();
    // When no table could be read, whoever read first has reported why: every text on screen
    // logging it again would say nothing new.
    const bool reported = service_.TablesUnavailable();
    try {
        n.text->SetText(service_.Get(key));
    } catch (const std::exception& e) {
        if (!service_.HasTables()) n.text->SetText(key);  // nothing to show but the key
        if (!reported) log::Error("{}", e.what());
    }
}

}  // namespace sc
