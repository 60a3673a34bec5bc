// SPDX-License-Identifier: Apache-2.0
#pragma once
// HandGuide: a hand that shows what to do with a card. The insert guide moves it down from the
// card row to the dock, the remove guide up from the dock to the row; each shows its motion twice
// and fades the hand out during each pass.

#include "engine/scene/Component.h"

namespace sc {

class Image;

class HandGuide : public Component {
public:
    static constexpr const char* kTypeName = "HandGuide";
    static constexpr float kUpperY = 200;
    static constexpr float kLowerY = -100;
    static constexpr float kPassSeconds = 1.0f;
    static constexpr int kPasses = 2;
    static constexpr float kFadeSeconds = 0.5f;
    static constexpr float kFadeDelay = 0.5f;

    HandGuide();

    Image* image = nullptr;
    int step = 0;
    int guidesStarted = 0;

    void Start() override;
    void InsertGuide();
    void RemoveGuide();
    void ClearTween();

private:
    void RunGuide(float fromY, float toY);
    void FadeOut();
};

}  // namespace sc
