// SPDX-License-Identifier: Apache-2.0
#pragma once
// Read-only views that let a component expose, under the field's own name, a field whose object
// is not reflectable itself: a canvas group, an audio source, a video player, a carousel cell
// template. Each view reads through a getter, so it follows the field when the
// scene changes it; a component holds the view and exposes it with ViewOf.
//
//   AdjustVideo.movieCanvasGroup.alpha     SoundCardDeck.Bgm.volume
//   VisualizerScript.canvas.sortingOrder   MicInput._AudioSource.isPlaying
//   AdjustVideo.videoPlayer.isPrepared     SoundCardDeck.cellViewTemplate.identifier

#include <functional>

#include "engine/reflect/Reflectable.h"

namespace sc {

class Canvas;
class CanvasGroup;
class IAudioSource;
class IVideoPlayer;
struct CarouselCellTemplate;

// The view when the field points at something, else an empty object ("'X' is empty").
inline FieldValue ViewOf(const Reflectable& view, const void* target) {
    return FieldValue{static_cast<const Reflectable*>(target ? &view : nullptr)};
}

// alpha, interactable, blocksRaycasts.
class CanvasGroupView : public Reflectable {
public:
    explicit CanvasGroupView(std::function<const CanvasGroup*()> group);
};

// sortingOrder, scaleFactor.
class CanvasView : public Reflectable {
public:
    explicit CanvasView(std::function<const Canvas*()> canvas);
};

// volume, isPlaying, loop, time, clip (the clip's name).
class AudioSourceView : public Reflectable {
public:
    explicit AudioSourceView(std::function<const IAudioSource*()> source);
};

// url, isPrepared, isPlaying, isPaused, time, frameCount, frameRate, volume (track 0),
// cameraAlpha, lastError.
class VideoPlayerView : public Reflectable {
public:
    explicit VideoPlayerView(std::function<const IVideoPlayer*()> player);
};

// identifier.
class CellTemplateView : public Reflectable {
public:
    explicit CellTemplateView(const CarouselCellTemplate& cellTemplate);
};

}  // namespace sc
