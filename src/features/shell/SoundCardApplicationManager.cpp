// SPDX-License-Identifier: Apache-2.0
#include "features/shell/SoundCardApplicationManager.h"

#include <deque>

#include "core/AppContext.h"
#include "engine/automation/PartViews.h"
#include "features/deck/SoundCardDeck.h"
#include "features/packs/PackSelector.h"
#include "features/ui/Popup.h"
#include "features/video/DownloadPopup.h"

namespace sc {

// Gives the automation a readable picture of the card catalogue and the download state, and loads
// the catalogue itself. The manager owns the catalogue and publishes it through the plain pointer
// souncCardData; the views hold the address of that pointer, not the catalogue's, so they can be
// built before loading and give empty values until then. LoadCatalogue fills both members.
class SoundCardApplicationManager::CatalogueView : public Reflectable {
public:
    explicit CatalogueView(SoundCardData* const* data) : data_(data) {
        ExposeIndexed("m_Items", [this](int i) -> FieldValue {
            const SoundCardData* d = *data_;
            if (!d || i < 0 || i >= static_cast<int>(d->m_Items.size())) return {};
            // The catalogue never changes once loaded: one view per item, made when first read.
            while (items_.size() <= static_cast<size_t>(i))
                items_.emplace_back(data_, items_.size());
            // Filling up to i keeps position and index equal: with 2 views made, reading item 4
            // adds views 2, 3 and 4. The returned pointer stays good because a deque does not move
            // its elements when it grows at the end.
            return FieldValue{static_cast<const Reflectable*>(&items_[static_cast<size_t>(i)])};
        });
    }

private:
    class ItemView : public Reflectable {
    public:
        ItemView(SoundCardData* const* data, size_t index) {
            // Wraps a reader of one item field into a getter that looks the item up afresh at each
            // read. It captures the pointer's address and the index by value, so it does not
            // depend on the constructor's arguments still existing.
            const auto field = [data, index](auto read) {
                return [data, index, read]() -> FieldValue {
                    const SoundCardData* d = *data;
                    // Checked again here, since an item view can be kept and read after the
                    // catalogue pointer has changed.
                    if (!d || index >= d->m_Items.size()) return {};
                    return read(d->m_Items[index]);
                };
            };
            using Item = SoundCardData::Item;
            Expose("id", field([](const Item& it) { return FieldValue{double(it.id)}; }));
            Expose("pack", field([](const Item& it) { return FieldValue{double(it.pack)}; }));
            Expose("no", field([](const Item& it) { return FieldValue{double(it.no)}; }));
            Expose("title", field([](const Item& it) { return FieldValue{it.title}; }));
            Expose("youtube_url", field([](const Item& it) { return FieldValue{it.youtube_url}; }));
            Expose("word", field([](const Item& it) { return FieldValue{it.word}; }));
            Expose("prefix", field([](const Item& it) { return FieldValue{it.prefix}; }));
        }
    };
    SoundCardData* const* data_;
    mutable std::deque<ItemView> items_;
};

const std::string SoundCardApplicationManager::UriFileScheme = std::string("file") + "://";

SoundCardApplicationManager::SoundCardApplicationManager(AppContext& context)
    : context_(context), catalogueView_(std::make_shared<CatalogueView>(&souncCardData)) {
    Expose("itemCount", [this] {
        return FieldValue{souncCardData ? static_cast<double>(souncCardData->m_Items.size()) : 0.0};
    });
    ExposeIndexed("item", [this](int i) -> FieldValue {
        if (!souncCardData || i < 0 || i >= static_cast<int>(souncCardData->m_Items.size()))
            return {};
        const auto& it = souncCardData->m_Items[i];
        // One line per item for quick comparison: pack 2, no 5, word "cat" and prefix "a" give
        // "2:5:cat:a".
        return FieldValue{std::to_string(it.pack) + ":" + std::to_string(it.no) + ":" + it.word +
                          ":" + it.prefix};
    });
    Expose("souncCardData", [this] { return ViewOf(*catalogueView_, souncCardData); });
    ExposeField("soundCardDeck", &soundCardDeck);
    ExposeField("packSelector", &packSelector);
    ExposeField("downloadPopup", &downloadPopup);
    ExposeField("popup", &popup);
    ExposeField("videoLocal", &videoLocal);
    ExposeField("videoYoutube", &videoYoutube);
    // The download's flags and counters are atomics, so each is read with load() inside a getter
    // instead of being exposed by address like the plain fields.
    Expose("isDownloadStarted", [this] { return FieldValue{isDownloadStarted.load()}; });
    Expose("isDownloadCompleted", [this] { return FieldValue{isDownloadCompleted.load()}; });
    Expose("bytesTransferred",
           [this] { return FieldValue{static_cast<double>(bytesTransferred.load())}; });
    Expose("totalByteCount",
           [this] { return FieldValue{static_cast<double>(totalByteCount.load())}; });
    ExposeField("errMsg", &errMsg);
    Expose("isPremiumRunning", [this] { return FieldValue{IsPremiumRunning()}; });
}

}  // namespace sc

namespace sc {

void SoundCardApplicationManager::LoadCatalogue(const std::string& path) {
    // If loading throws, neither member has been touched and an earlier catalogue stays in use. On
    // success a replaced catalogue is destroyed here, so the plain pointer must be set again right
    // after.
    catalogue_ = std::make_unique<SoundCardData>(SoundCardData::LoadFromFile(path));
    souncCardData = catalogue_.get();
}

}  // namespace sc
