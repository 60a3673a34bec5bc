// SPDX-License-Identifier: Apache-2.0
#pragma once
// ScoreManager: the reward at the end of a sing-along clip. It draws a score from 70 to 100,
// keeps the best score of the card in the preference store (an equal or lower score is shown but
// not written), shows the score with a bouncing star and a burst behind it, plays the win sound,
// and after about 4.6 s hands control back to the deck: sing-along ends and the card cell redraws
// with its best score. While it shows, its canvas group blocks every touch behind it.
//
// A store that cannot write never stops the effect: the score still shows, the failure is one
// log line, and after the hand-back a short notice says the score was not saved. Whatever goes
// wrong while the effect is set up, the overlay stops blocking and control goes back at once.
//
// Timeline from DoScoreEffect: overlay in 0-1 s, star bounce 0.3-1.1 s, sound at 0.8 s, burst
// 0.8-2.05 s, label in 1.1-1.6 s, overlay out 4.1-4.6 s, then the hand-back.

#include <cstdint>
#include <functional>
#include <random>

#include "engine/automation/PartViews.h"
#include "engine/routine/Routine.h"
#include "engine/scene/Component.h"

namespace sc {

struct AppContext;
class CanvasGroup;
class IPreferences;
class SoundCardDeck;

class ScoreManager : public Component {
public:
    static constexpr const char* kTypeName = "ScoreManager";
    static constexpr int kMinScore = 70;
    static constexpr int kMaxScore = 100;
    static constexpr const char* kWinSound = "sound_win2";
    static constexpr double kSoundDelay = 0.8;
    static constexpr float kStartScale = 0.1f;
    static constexpr float kOverlayInSeconds = 1.0f;
    static constexpr float kBurstDelay = 0.8f;
    static constexpr float kBurstSeconds = 1.25f;
    static constexpr float kStarDelay = 0.3f;
    static constexpr float kStarSeconds = 0.8f;
    static constexpr float kLabelSeconds = 0.5f;
    static constexpr float kHoldSeconds = 3.0f;
    static constexpr float kOverlayOutSeconds = 0.5f;
    static constexpr float kSetUpFadeSeconds = 1.0f;

    // The card a score effect is for, and what ends it. DoScoreEffect(deck) fills it from the deck.
    struct Request {
        int packIndex = 0;  // the current pack's carousel data index
        int cardIndex = 0;  // the current card cell's data index
        // Called once the overlay has faded out (the deck: end sing-along, refresh the card).
        std::function<void()> handBack;
        // Called after the hand-back when the score could not be stored (the deck: the notice);
        // `noSpace` when the device is full.
        std::function<void(bool noSpace)> notSaved = nullptr;
    };

    explicit ScoreManager(IPreferences& prefs);
    explicit ScoreManager(AppContext& context);

    Node* effectImage = nullptr;       // set in the scene: the burst behind the score
    Node* scoreStar = nullptr;         // set in the scene: the big score star
    Node* scoreLabel = nullptr;        // set in the scene: a node with a text label
    int score = 0;                     // the last score drawn
    CanvasGroup* rootGroup = nullptr;  // this node's canvas group, looked up at first-frame set-up

    void Start() override;
    void DoScoreEffect(SoundCardDeck& deck);
    void DoScoreEffect(Request request);
    // Waits kSoundDelay seconds, then plays kWinSound through the sound registry.
    Routine PlaySound();

    // Scores are drawn from a generator seeded from the system's entropy source at construction,
    // so every launch draws its own; tests fix the sequence here.
    void SetSeed(uint32_t seed) { rng_.seed(seed); }

private:
    CanvasGroup& Group();
    // False when the store failed; `noSpace` then says whether the device is full.
    bool StoreBest(int packIndex, int cardIndex, bool& noSpace);
    void RunEffect(std::function<void()> handBack);
    void ShowLabel(std::function<void()> handBack);
    void StopBlocking();

    IPreferences& prefs_;
    std::mt19937 rng_{std::random_device{}()};
    CanvasGroupView rootGroupView_{[this] { return static_cast<const CanvasGroup*>(rootGroup); }};
};

}  // namespace sc
