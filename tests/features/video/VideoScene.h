// SPDX-License-Identifier: Apache-2.0
#pragma once
// The video controller in the part of the main scene it works with: the movie surface, the
// loading indicator with its dots and label, the slider, the message dialog, the score effect,
// the hand guide, the application manager's video objects and a real deck holding one card
// ("p1video_01") in the dock. The deck's own node stays inactive, so its set-up and updates never
// run; the controller calls its commands directly, as in the scene.

#include <memory>
#include <string>

#include "engine/scene/Node.h"
#include "engine/scene/Runtime.h"
#include "engine/widgets/UIElement.h"
#include "features/deck/HandGuide.h"
#include "features/deck/SoundCardDeck.h"
#include "features/shell/SoundCardApplicationManager.h"
#include "features/singalong/ScoreManager.h"
#include "features/ui/LoadingDots.h"
#include "features/ui/Popup.h"
#include "features/video/AdjustVideo.h"
#include "features/video/VideoTestRig.h"

namespace sc::test {

inline constexpr const char* kClip = "p1video_01.mp4";

struct VideoScene {
    VideoScene(VideoTestRig& rig, std::shared_ptr<IVideoPlayer> player) {
        Runtime& rt = rig.runtime;
        Node& canvas = rt.CreateRoot("Canvas");
        canvas.AddCanvas();

        Node& app = rt.CreateRoot("App");
        manager = &app.AddComponent<SoundCardApplicationManager>(rig.context);
        manager->videoLocal = &app.CreateChild("videoLocal");
        manager->videoLocal->SetActive(false);
        manager->videoYoutube = &app.CreateChild("videoYoutube");

        Node& surface = canvas.CreateChild("Video");
        surface.AddCanvas().sortingOrder = 12;
        movieGroup = &surface.AddCanvasGroup();
        movie = &surface.CreateChild("movie");
        movie->AddRawImage();
        slider = &surface.CreateChild("slider");
        slider->AddSlider();

        loading = &canvas.CreateChild("Loading");
        loading->AddCanvas().sortingOrder = 11;
        loading->AddCanvasGroup().alpha = 0;
        dots = &loading->AddComponent<LoadingDots>();
        for (int i = 0; i < 3; ++i) {
            Node& dot = loading->CreateChild("dot" + std::to_string(i));
            dot.SetLocalPosition({i * 30.0f, 0, 0});
            dots->dots.push_back(&dot);
        }
        label = &loading->CreateChild("progress");
        label->AddText();

        canvas.CreateChild("PopupBackground")
            .AddComponent<UIElement>("PopupBackground", "Uncategorized", false);
        Node& dialog = canvas.CreateChild("Popup");
        dialog.AddComponent<UIElement>("Popup", "Uncategorized", false);
        popup = &dialog.AddComponent<Popup>(rig.context);
        for (Node** part : {&popup->Title, &popup->Description, &popup->ButtonGroupYesNo,
                            &popup->ButtonGroupOK}) {
            *part = &dialog.CreateChild("part");
            (*part)->AddText();
        }

        Node& hand = canvas.CreateChild("hand");
        hand.AddImage();
        handGuide = &hand.AddComponent<HandGuide>();

        score = &canvas.CreateChild("Score").AddComponent<ScoreManager>(rig.context);

        Node& deckHost = rt.CreateRoot("DeckHost");
        deckHost.SetActive(false);
        deck = &deckHost.AddComponent<SoundCardDeck>(rig.context);
        ModelSoundCard card;
        card.videoName = "p1video_01";
        card.word = "apple";
        deck->list.push_back(card);
        deck->isDocked = true;  // the card is in the dock, as whenever its clip is asked for
        deck->wordText = &canvas.CreateChild("word");
        deck->wordText->AddText();
        deck->visualizer = &canvas.CreateChild("visualizer");
        deck->visualizer->AddCanvasGroup();
        for (Node** button : {&deck->buttonPlay, &deck->buttonPause, &deck->buttonSing}) {
            *button = &canvas.CreateChild("button");
            (*button)->AddButton();
        }
        deck->handGuide = handGuide;
        deck->applicationManager = manager;
        deck->popup = popup;

        Node& videoNode = canvas.CreateChild("AdjustVideo");
        video = &videoNode.AddComponent<AdjustVideo>(rig.context, std::move(player));
        video->deck = deck;
        video->movieCanvasGroup = movieGroup;
        video->slider = slider;
        video->scoreManager = score;
        video->loadingIndicator = dots;
        video->progressText = label;
        video->movieImage = movie;
        video->popup = popup;
        deck->adjustVideo = video;

        rig.Frames(1);  // first-frame set-ups
    }

    std::string Label() const { return label->text->GetText(); }
    float MovieAlpha() const { return movieGroup->alpha; }
    float LoadingAlpha() const { return loading->canvasGroup->alpha; }
    int LoadingOrder() const { return loading->canvas->sortingOrder; }

    SoundCardApplicationManager* manager = nullptr;
    CanvasGroup* movieGroup = nullptr;
    Node* movie = nullptr;
    Node* slider = nullptr;
    Node* loading = nullptr;
    LoadingDots* dots = nullptr;
    Node* label = nullptr;
    Popup* popup = nullptr;
    HandGuide* handGuide = nullptr;
    ScoreManager* score = nullptr;
    SoundCardDeck* deck = nullptr;
    AdjustVideo* video = nullptr;
};

}  // namespace sc::test
