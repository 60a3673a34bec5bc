// SPDX-License-Identifier: Apache-2.0
#pragma once
// SoundCardApplicationManager: holds the card catalogue and references to the main controllers.
// It has no behaviour of its own at start-up or per frame; the premium download run lives here.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "engine/routine/Routine.h"
#include "engine/routine/RoutineScheduler.h"
#include "engine/scene/Component.h"
#include "features/catalogue/SoundCardData.h"

namespace sc {

class SoundCardDeck;
class PackSelector;
class DownloadPopup;
class Popup;
class Node;
class IStorage;
class IStorageReference;
struct AppContext;

class SoundCardApplicationManager : public Component {
public:
    static constexpr const char* kTypeName = "SoundCardApplicationManager";
    // The file scheme prefix, the platform's name of the file URI scheme followed by "://".
    static const std::string UriFileScheme;

    explicit SoundCardApplicationManager(AppContext& context);
    ~SoundCardApplicationManager() override;

    SoundCardData* souncCardData = nullptr;
    SoundCardDeck* soundCardDeck = nullptr;
    PackSelector* packSelector = nullptr;
    Node* videoLocal = nullptr;
    Node* videoYoutube = nullptr;
    DownloadPopup* downloadPopup = nullptr;
    Popup* popup = nullptr;
    std::atomic<bool> isDownloadStarted{false};
    std::atomic<bool> isDownloadCompleted{false};
    std::atomic<int64_t> bytesTransferred{0};
    std::atomic<int64_t> totalByteCount{0};
    std::string errMsg;

    // Loads the catalogue this manager holds for the scene's lifetime; throws CatalogueError.
    void LoadCatalogue(const std::string& path);

    // The premium download: fetches the clip of every catalogue item, one after the other, into
    // the persistent data folder, shown in `downloadPopup`. Returns at once. A request while a run
    // is going is refused (two runs would write the same files at once).
    void DownloadPremium();
    bool IsPremiumRunning() const;
    // Stops the run that is going (the dialog's close control, the back key): the item under
    // way is given up, keeping what it can continue from, and no further item starts. The
    // clips stored so far stay.
    void CancelPremium();

private:
    // What the storage client's threads reach this manager through; cleared by the destructor.
    struct PremiumHandOver {
        std::mutex mutex;
        SoundCardApplicationManager* owner = nullptr;
    };
    struct PremiumItem;
    // `souncCardData` for the automation: m_Items[i] with the item's own fields.
    class CatalogueView;

    Routine PremiumRun();

    std::unique_ptr<SoundCardData> catalogue_;
    AppContext& context_;
    std::shared_ptr<IStorage> storage_;  // the bucket's client, made at the first run
    std::shared_ptr<PremiumHandOver> premiumHandOver_ = std::make_shared<PremiumHandOver>();
    RoutineId premiumRun_ = kNoRoutine;
    // The run's item under way, and the flag its handlers read once the run is stopped.
    std::shared_ptr<IStorageReference> premiumItem_;
    std::shared_ptr<std::atomic<bool>> premiumCanceled_;
    std::shared_ptr<CatalogueView> catalogueView_;  // shared: its type is complete in one file
};

}  // namespace sc
