// SPDX-License-Identifier: Apache-2.0
#include "scenes/demo/DemoScene.h"

#include "base/Log.h"
#include "engine/scene/Node.h"
#include "engine/scene/Runtime.h"

namespace sc {

DemoController::DemoController() {
    ExposeField("button", &button);
    ExposeField("buttonLabel", &buttonLabel);
    ExposeField("square", &square);
    ExposeField("title", &title);
    ExposeField("taps", &taps);
}

void DemoController::Start() {
    TweenManager& tw = GetRuntime().Tweens();
    tw.Scale(*title, 1.08f, 0.8f).SetEase(Ease::InOutSine).SetLoops(-1, LoopType::Yoyo);
    button->button->onClick = [this] { OnClickButton(); };
}

void DemoController::OnClickButton() {
    ++taps;
    buttonLabel->text->SetText("Taps: " + std::to_string(taps));
    GetRuntime().Tweens().CompleteAndKill(button);
    GetRuntime().Tweens().PunchScale(*button, {0.2f, 0.2f, 0}, 0.4f, 6, 1);
    log::Info("Demo button tapped {} times", taps);
}

DemoDraggable::DemoDraggable() {
    ExposeField("isDragging", &isDragging);
}

void DemoDraggable::OnBeginDrag(PointerEventData&) {
    isDragging = true;
}

void DemoDraggable::OnDrag(PointerEventData& e) {
    Node& n = GetNode();
    const Vec3 p = n.WorldPosition();
    n.SetWorldPosition({p.x + e.delta.x, p.y + e.delta.y, p.z});
}

void DemoDraggable::OnEndDrag(PointerEventData&) {
    isDragging = false;
    GetRuntime().Tweens().PunchScale(GetNode(), {0.15f, 0.15f, 0}, 0.3f);
}

void BuildDemoScene(Runtime& runtime) {
    Node& root = runtime.CreateRoot("DemoCanvas");
    root.AddCanvas();

    Node& bg = root.CreateChild("Background");
    bg.StretchToParent();
    bg.AddImage().color = {0.99f, 0.93f, 0.80f, 1};

    Node& title = root.CreateChild("Title");
    title.SetSize(1400, 160);
    title.SetLocalPosition({0, 380, 0});
    Text& t = title.AddText();
    t.SetText("사운드 카드 · Sound Cards");
    t.fontSize = 96;
    t.color = {0.93f, 0.38f, 0.25f, 1};

    Node& button = root.CreateChild("button");
    button.SetSize(420, 160);
    button.SetLocalPosition({-420, -120, 0});
    button.AddImage().color = {0.25f, 0.62f, 0.95f, 1};
    button.AddButton();
    Node& label = button.CreateChild("label");
    label.StretchToParent();
    label.AddText().SetText("Tap me");
    label.text->fontSize = 56;

    Node& square = root.CreateChild("square");
    square.SetSize(220, 220);
    square.SetLocalPosition({420, -120, 0});
    square.AddImage().color = {0.45f, 0.80f, 0.35f, 1};
    square.AddComponent<DemoDraggable>();
    Node& squareLabel = square.CreateChild("label");
    squareLabel.StretchToParent();
    squareLabel.AddText().SetText("끌어요\nDrag");
    squareLabel.text->fontSize = 40;

    auto& demo = root.AddComponent<DemoController>();
    demo.button = &button;
    demo.buttonLabel = &label;
    demo.square = &square;
    demo.title = &title;
}

}  // namespace sc
