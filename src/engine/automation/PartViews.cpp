// SPDX-License-Identifier: Apache-2.0
#include "engine/automation/PartViews.h"

#include "engine/scene/Parts.h"
#include "engine/widgets/Carousel.h"
#include "ports/Audio.h"
#include "ports/VideoPlayer.h"

namespace sc {

namespace {

// A field read through `get`; nothing while the object is absent.
template <class T, class Read>
std::function<FieldValue()> Through(std::function<const T*()> get, Read read) {
    // The getter runs on each read and its pointer is used at once, not kept, so a replaced or
    // cleared object is noticed at the next read. The null test and the read use the same pointer,
    // so `read` always gets an object.
    return [get = std::move(get), read] {
        const T* object = get();
        // Both branches are spelled as FieldValue to give the conditional one type; the empty one
        // is what DescribeValue prints as "nothing".
        return object ? FieldValue{read(*object)} : FieldValue{};
    };
}

}  // namespace

CanvasGroupView::CanvasGroupView(std::function<const CanvasGroup*()> group) {
    // `group` is passed by value, so every exposed field owns a copy of the getter, and none
    // depends on the constructor's parameter after it returns.
    Expose("alpha",
           Through(group, [](const CanvasGroup& g) { return static_cast<double>(g.alpha); }));
    Expose("interactable", Through(group, [](const CanvasGroup& g) { return g.interactable; }));
    Expose("blocksRaycasts", Through(group, [](const CanvasGroup& g) { return g.blocksRaycasts; }));
}

CanvasView::CanvasView(std::function<const Canvas*()> canvas) {
    // Numbers are converted to double, the one numeric form DescribeValue handles.
    Expose("sortingOrder",
           Through(canvas, [](const Canvas& c) { return static_cast<double>(c.sortingOrder); }));
    Expose("scaleFactor",
           Through(canvas, [](const Canvas& c) { return static_cast<double>(c.scaleFactor); }));
}

AudioSourceView::AudioSourceView(std::function<const IAudioSource*()> source) {
    Expose("volume",
           Through(source, [](const IAudioSource& s) { return static_cast<double>(s.Volume()); }));
    Expose("isPlaying", Through(source, [](const IAudioSource& s) { return s.IsPlaying(); }));
    Expose("loop", Through(source, [](const IAudioSource& s) { return s.Loop(); }));
    Expose("time", Through(source, [](const IAudioSource& s) { return s.Time(); }));
    // A source without a clip gives an empty string, while an absent source gives an empty value,
    // so the two cases stay distinguishable.
    Expose("clip", Through(source, [](const IAudioSource& s) {
               return s.Clip() ? s.Clip()->name : std::string();
           }));
}

VideoPlayerView::VideoPlayerView(std::function<const IVideoPlayer*()> player) {
    // Nothing is cached: each field asks the player when it is read, so two fields read at
    // different times may describe different states.
    Expose("url", Through(player, [](const IVideoPlayer& p) { return p.Url(); }));
    Expose("isPrepared", Through(player, [](const IVideoPlayer& p) { return p.IsPrepared(); }));
    Expose("isPlaying", Through(player, [](const IVideoPlayer& p) { return p.IsPlaying(); }));
    Expose("isPaused", Through(player, [](const IVideoPlayer& p) { return p.IsPaused(); }));
    Expose("time", Through(player, [](const IVideoPlayer& p) { return p.Time(); }));
    // A double holds whole numbers exactly up to 2^53, far more than a clip's frames.
    Expose("frameCount", Through(player, [](const IVideoPlayer& p) {
               return static_cast<double>(p.FrameCount());
           }));
    Expose("frameRate", Through(player, [](const IVideoPlayer& p) {
               return static_cast<double>(p.FrameRate());
           }));
    Expose("volume", Through(player, [](const IVideoPlayer& p) {
               return static_cast<double>(p.GetDirectAudioVolume(0));
           }));
    Expose("cameraAlpha", Through(player, [](const IVideoPlayer& p) {
               return static_cast<double>(p.CameraAlpha());
           }));
    Expose("lastError", Through(player, [](const IVideoPlayer& p) { return p.LastError(); }));
}

CellTemplateView::CellTemplateView(const CarouselCellTemplate& cellTemplate) {
    // Keeps the address, not a copy: later changes to the identifier are seen, and the template
    // must outlive this view. Unlike the views above, it cannot move on to another object.
    const CarouselCellTemplate* t = &cellTemplate;
    Expose("identifier", [t] { return FieldValue{t->identifier}; });
}

}  // namespace sc
