// SPDX-License-Identifier: Apache-2.0
// The premium download run of SoundCardApplicationManager: every catalogue item's clip from the
// bucket's "premiums/" folder into the persistent data folder, one item at a time.
//
// A clip that an earlier run stored and checked is not fetched again while its object is
// unchanged: the storage client asks the server (If-None-Match with the stored ETag), and an
// unchanged answer keeps the file, whose content is what a new download would store. A changed
// object is always downloaded and replaces the file; without a stored validator every item is
// downloaded, as every run used to.
//
// Threads: each item's progress and completion arrive on the storage client's threads and only
// store values (the manager's progress counts, the item's result, the dialog's hand-over). The
// run itself is a routine on the main thread: it starts an item, waits for its completion flag,
// and only then starts the next one.
//
// The run can be stopped while it goes (CancelPremium): the routine ends, the item under way is
// given up through its reference, and what that item's handlers report afterwards is dropped.

#include <atomic>
#include <string>
#include <utility>

#include "base/Log.h"
#include "core/AppContext.h"
#include "core/Settings.h"
#include "engine/scene/Runtime.h"
#include "features/catalogue/NamingRules.h"
#include "features/shell/SoundCardApplicationManager.h"
#include "features/video/DownloadPopup.h"
#include "ports/Device.h"
#include "ports/Storage.h"

namespace sc {

// One item's result, handed from its completion handler to the run.
struct SoundCardApplicationManager::PremiumItem {
    std::mutex mutex;
    bool failed = false;
    std::string error;
    std::atomic<bool> done{false};
};

namespace {

// The error text of a failed or cancelled completion, as the info line shows it.
std::string PremiumErrorText(const StorageCompletion& completion) {
    std::string message = completion.isCanceled ? "Download error." : "";
    if (completion.exception) {
        const StorageAggregateError& error = *completion.exception;
        const bool storageError =
            !error.innerErrors.empty() && error.innerErrors.front().isStorageError;
        message = storageError ? error.innerErrors.front().message : error.message;
    }
    return message;
}

}  // namespace

SoundCardApplicationManager::~SoundCardApplicationManager() {
    std::lock_guard lock(premiumHandOver_->mutex);
    premiumHandOver_->owner = nullptr;
}

bool SoundCardApplicationManager::IsPremiumRunning() const {
    return premiumRun_ != kNoRoutine && GetRuntime().Routines().IsRunning(premiumRun_);
}

void SoundCardApplicationManager::DownloadPremium() {
    if (IsPremiumRunning()) {
        log::Warn("Premium download already running; the new request is refused");
        return;
    }
    if (!downloadPopup || !souncCardData) {
        log::Error(
            "Premium download needs the download dialog and the catalogue; nothing is fetched");
        return;
    }
    {
        std::lock_guard lock(premiumHandOver_->mutex);
        premiumHandOver_->owner = this;
    }
    isDownloadCompleted = false;
    premiumCanceled_ = std::make_shared<std::atomic<bool>>(false);
    downloadPopup->StartDownload();
    premiumRun_ = GetRuntime().Routines().Start(PremiumRun(), this);
}

void SoundCardApplicationManager::CancelPremium() {
    if (!IsPremiumRunning()) return;
    premiumCanceled_->store(true);
    GetRuntime().Routines().Stop(premiumRun_);
    premiumRun_ = kNoRoutine;
    if (premiumItem_) premiumItem_->Cancel();
    premiumItem_.reset();
    log::Info("Premium download stopped; the clips stored so far are kept");
}

Routine SoundCardApplicationManager::PremiumRun() {
    if (!storage_ && context_.storageFor) storage_ = context_.storageFor(context_.settings.bucket);
    if (!storage_) {
        log::Error("No storage client for bucket \"{}\"; the premium download fetches nothing",
                   context_.settings.bucket);
        co_return;
    }
    const std::string dataFolder = context_.device.PersistentDataPath();
    const std::shared_ptr<DownloadPopup::Link> popupLink = downloadPopup->GetLink();
    const std::shared_ptr<PremiumHandOver> handOver = premiumHandOver_;
    const std::shared_ptr<const std::atomic<bool>> canceled = premiumCanceled_;
    const int count = static_cast<int>(souncCardData->m_Items.size());

    for (int index = 0; index < count; ++index) {
        const SoundCardData::Item& entry = souncCardData->m_Items[static_cast<size_t>(index)];
        const std::string fileName = VideoFileName(entry.prefix, entry.no);
        const std::string destination = LocalVideoUrl(dataFolder, fileName);
        std::shared_ptr<IStorageReference> reference =
            storage_->GetReference(CloudPremiumVideoPath(fileName));
        premiumItem_ = reference;

        downloadPopup->UpdateInfo("Downloading... " + std::to_string(index + 1) + "/" +
                                  std::to_string(count));
        downloadPopup->UpdateProcess(static_cast<float>(index) / static_cast<float>(count));

        auto item = std::make_shared<PremiumItem>();
        const bool isLast = index == count - 1;
        // An existing file is replaced, but only by a complete one: the client renames it into
        // place when the whole object has arrived and has been checked.
        reference->GetFileUnlessCurrentAsync(
            destination,
            [handOver](const StorageProgress& progress) {
                std::lock_guard lock(handOver->mutex);
                if (SoundCardApplicationManager* owner = handOver->owner) {
                    owner->bytesTransferred = progress.bytesTransferred;
                    owner->totalByteCount = progress.totalByteCount;
                    owner->isDownloadStarted = true;
                }
            },
            [item, popupLink, isLast, fileName, canceled](const StorageCompletion& completion) {
                if (canceled->load()) return;  // the run was stopped: nothing is shown
                if (!completion.isFaulted && !completion.isCanceled) {
                    if (completion.isNotModified) log::Info("{} is current; kept", fileName);
                    if (isLast) popupLink->SetDownloadCompleted();
                } else {
                    std::string error = PremiumErrorText(completion);
                    popupLink->PostInfo(error);
                    std::lock_guard lock(item->mutex);
                    item->failed = true;
                    item->error = std::move(error);
                }
                item->done = true;
            });

        // Awaitables holding owning captures are named: GCC 12 destroys a lambda temporary in a
        // co_await expression twice, which would release `item` once too often.
        WaitUntil itemDone([item] { return item->done.load(); });
        co_await itemDone;

        bool failed = false;
        {
            std::lock_guard lock(item->mutex);
            failed = item->failed;
            if (failed) errMsg = item->error;
        }
        if (failed && !isLast) {
            // Let the dialog put the error on screen before the next item's line replaces it.
            DownloadPopup* popup = downloadPopup;
            WaitUntil errorShown([popupLink, popup] {
                return !popupLink->HasPendingInfo() || !popup->ActiveAndEnabled();
            });
            co_await errorShown;
            co_await NextFrame{};
        }
    }
    premiumItem_.reset();
}

}  // namespace sc
