// SPDX-License-Identifier: Apache-2.0
#pragma once
// The parts of the main scene, each built from its layout file into the main canvas. Scenes.cpp
// loads the layouts, calls the builders in order and wires the controllers to each other.

#include <string>

#include "engine/scene/Component.h"

namespace sc {

struct AppContext;
class Node;
class Layout;
class PackSelector;
class SoundCardApplicationManager;
class SoundCardDeck;
class Popup;
class IAudioSource;
class Carousel;

// An automation alias: "ROOT.FIELD[N]" ("Deck.card[0]", "Packs.pack[2]") is the carousel's visible
// cell for data index N.
class CarouselAlias : public Component {
public:
    CarouselAlias(Carousel& carousel, std::string root, std::string field);
    void Create() override;

private:
    std::string root_;
};

// The deck screen ("PlayerMode") with its card carousel, dock, commands, video surface, stars,
// microphone indicator, visualizer, score overlay and hand guide.
SoundCardDeck& BuildDeckScreen(AppContext& ctx, const Layout& layout, Node& canvas,
                               SoundCardApplicationManager& manager, PackSelector& selector,
                               IAudioSource& bgm);

// The message dialog, the settings page, the premium offer and the download dialog.
Popup& BuildDialogs(AppContext& ctx, const Layout& layout, Node& canvas,
                    SoundCardApplicationManager& manager);

}  // namespace sc
