// SPDX-License-Identifier: Apache-2.0
// The toy-shop button's picture follows the user-interface language.

#include <gtest/gtest.h>

#include <memory>

#include "core/ButtonToyLink.h"
#include "core/LocalizationService.h"
#include "engine/scene/Node.h"
#include "engine/scene/Runtime.h"

namespace sc {
namespace {

class ButtonToyLinkTest : public ::testing::Test {
protected:
    ButtonToyLinkTest() {
        node = &rt.CreateRoot("toy");
        link = &node->AddComponent<ButtonToyLink>(service);
        link->buttonKO = std::make_shared<Sprite>(Sprite{"toy_ko", nullptr, {}});
        link->buttonNonKO = std::make_shared<Sprite>(Sprite{"toy_other", nullptr, {}});
        link->backgroundImage = node;
    }
    std::string Shown() const {
        return node->image && node->image->sprite ? node->image->sprite->name : "";
    }

    LocalizationService service;  // outlives the runtime, whose components listen to it
    Runtime rt;
    Node* node = nullptr;
    ButtonToyLink* link = nullptr;
};

TEST_F(ButtonToyLinkTest, ShowsTheKoreanPictureOnlyForKoreanAndFollowsEveryChange) {
    service.SetCurrentLanguage("Korean");
    rt.RunFrame();  // set-up shows the current language's picture
    EXPECT_EQ(Shown(), "toy_ko");
    service.SetCurrentLanguage("English");
    EXPECT_EQ(Shown(), "toy_other");
    // Every notification applies the picture again, also when the language is unchanged.
    service.SetCurrentLanguage("Korean");
    node->image->sprite = nullptr;
    service.SetCurrentLanguage("Korean");
    EXPECT_EQ(Shown(), "toy_ko");
    // Only the exact name counts; a language without a table is still "not Korean".
    for (const char* other : {"korean", "Indonesian", "Japanese", ""}) {
        service.SetCurrentLanguage(other);
        EXPECT_EQ(Shown(), "toy_other") << other;
    }
}

TEST_F(ButtonToyLinkTest, StopsListeningWhenDestroyed) {
    rt.RunFrame();
    int calls = 0;
    service.Subscribe([&calls] { ++calls; });
    node->Destroy();
    rt.RunFrame();
    // A listener left behind would run on a destroyed component here.
    service.SetCurrentLanguage("Korean");
    EXPECT_EQ(calls, 1);
}

}  // namespace
}  // namespace sc
