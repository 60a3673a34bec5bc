// SPDX-License-Identifier: Apache-2.0
#include "features/video/AdjustVideo.h"

#include <filesystem>
#include <system_error>
#include <utility>

#include "base/Log.h"
#include "core/AppContext.h"
#include "core/Settings.h"
#include "engine/scene/Node.h"
#include "engine/scene/Runtime.h"
#include "features/catalogue/NamingRules.h"
#include "features/deck/HandGuide.h"
#include "features/deck/SoundCard.h"
#include "features/deck/SoundCardDeck.h"
#include "features/shell/SoundCardApplicationManager.h"
#include "features/singalong/ScoreManager.h"
#include "features/ui/LoadingDots.h"
#include "features/ui/Popup.h"
#include "features/video/SizeExtensions.h"
#include "ports/Device.h"
#include "ports/Storage.h"
#include "ports/VideoPlayer.h"

namespace sc {

namespace {

// Takes a clip from request to end. Play lays out the panel and starts a routine that waits for
// the player and fades the movie in; Stop or the clip's end fades it out. DownloadFromCloud
// fetches a clip, its callbacks leave plain values behind, and Update picks these up on the frame
// and issues the deck's play or sing command again. loading_ and preparing_ together mean the
// player is preparing a clip, while loading_ alone means a download is awaited. failed_ marks a
// panel that takes a retry tap.
constexpr int kLoadingOrder = 10;
constexpr int kIdleOrder = 11;
constexpr float kIndicatorFadeSeconds = 0.2f;
constexpr float kMovieFadeInSeconds = 2.0f;
constexpr float kMovieFadeOutSeconds = 1.0f;

// The first inner error when it is a storage error, else null.
const StorageInnerError* FirstStorageError(const StorageAggregateError& error) {
    // Looks at the first inner error alone. The pointer returned points into the given error and
    // is valid as long as that error lives.
    if (error.innerErrors.empty() || !error.innerErrors.front().isStorageError) return nullptr;
    return &error.innerErrors.front();
}

}  // namespace

const std::string AdjustVideo::UriFileScheme = std::string("file") + "://";

AdjustVideo::AdjustVideo(AppContext& context, std::shared_ptr<IVideoPlayer> player)
    : context_(context), player_(std::move(player)), handOver_(std::make_shared<HandOver>()) {
    handOver_->owner = this;
    Expose("videoPlayer", [this] { return ViewOf(videoPlayerView_, videoPlayer); });
    ExposeField("deck", &deck);
    Expose("movieCanvasGroup", [this] { return ViewOf(movieCanvasGroupView_, movieCanvasGroup); });
    ExposeField("slider", &slider);
    ExposeField("beginTime", &beginTime);
    ExposeField("scoreManager", &scoreManager);
    ExposeField("loadingIndicator", &loadingIndicator);
    ExposeField("progressText", &progressText);
    ExposeField("movieImage", &movieImage);
    ExposeField("popup", &popup);
    Expose("isDownloaed", [this] { return FieldValue{isDownloaed.load()}; });
    Expose("isDownloadStarted", [this] { return FieldValue{isDownloadStarted.load()}; });
    Expose("bytesTransferred",
           [this] { return FieldValue{static_cast<double>(bytesTransferred.load())}; });
    Expose("totalByteCount",
           [this] { return FieldValue{static_cast<double>(totalByteCount.load())}; });
    Expose("errMsg", [this] { return FieldValue{ErrMsg()}; });
    Expose("movieAlpha", [this] {
        return movieCanvasGroup ? FieldValue{static_cast<double>(movieCanvasGroup->alpha)}
                                : FieldValue{};
    });
    Expose("loadingOrder", [this] {
        Node* node = loadingIndicator ? &loadingIndicator->GetNode() : nullptr;
        return node && node->canvas ? FieldValue{static_cast<double>(node->canvas->sortingOrder)}
                                    : FieldValue{};
    });
    Expose("loadingAlpha", [this] {
        CanvasGroup* group = IndicatorGroup();
        return group ? FieldValue{static_cast<double>(group->alpha)} : FieldValue{};
    });
    Expose("isPlaying", [this] { return FieldValue{videoPlayer && videoPlayer->IsPlaying()}; });
    Expose("startSteps", [this] { return FieldValue{static_cast<double>(startSteps_)}; });
    ExposeField("isLoading", &loading_);
    ExposeField("isFailed", &failed_);
    ExposeField("retryIcon", &retryIcon);
}

AdjustVideo::~AdjustVideo() {
    {
        // Taking the lock waits for a storage callback that is still working on this object; one
        // that comes later finds a null owner and does nothing.
        std::lock_guard lock(handOver_->mutex);
        handOver_->owner = nullptr;
    }
    // The player is shared and may outlive this object, and its end callback captures this.
    if (player_) player_->loopPointReached = nullptr;
}

void AdjustVideo::Create() {
    // A plain pointer to the player that player_ keeps alive. Start and several other methods test
    // it for null before use.
    videoPlayer = player_.get();
}

void AdjustVideo::Start() {
    // A fade of zero seconds hides the movie until a clip has started.
    if (movieCanvasGroup) GetRuntime().Tweens().Fade(*movieCanvasGroup, 0, 0);
    if (!videoPlayer) return;
    videoPlayer->loopPointReached = [this](IVideoPlayer& player) { OnVideoFinished(player); };
    if (movieImage && movieImage->rawImage) movieImage->rawImage->texture = videoPlayer->Texture();
}

// --- Playback ---

void AdjustVideo::Play(const std::string& url) {
    PrepareMovieLayout();
    preparing_ = true;
    pausedWhilePreparing_ = false;
    // Raised before the routine starts, because the routine copies the number when it begins.
    // After two Play calls the counter has moved from 1 to 2, and the routine holding 1 leaves a
    // player error to the one holding 2.
    ++playGeneration_;
    SetProgressText("Loading ...");
    GetRuntime().Routines().Start(playThisURLInVideo(LocalPathFor(url)), this);
}

bool AdjustVideo::IsExist(const std::string& url) const {
    std::error_code error;
    // With the error code passed in, a path that can't be examined counts as not existing instead
    // of throwing.
    return std::filesystem::is_regular_file(LocalPathFor(url), error);
}

std::string AdjustVideo::LocalPathFor(const std::string& url) const {
    return LocalVideoPath(context_.device.PersistentDataPath(), url);
}

void AdjustVideo::PrepareMovieLayout() {
    TweenManager& tw = GetRuntime().Tweens();
    if (movieCanvasGroup) {
        // The running fade is ended first; otherwise a fade-in from the previous clip would go on
        // raising the alpha that is set to 0 here.
        tw.Kill(movieCanvasGroup);
        tw.Fade(*movieCanvasGroup, 0, 0);
    }
    if (CanvasGroup* group = IndicatorGroup()) {
        tw.Kill(group);
        tw.Fade(*group, 1, kIndicatorFadeSeconds);
    }
    if (loadingIndicator) loadingIndicator->DOLoading();
    SetIndicatorOrder(kLoadingOrder);
    // Also clears failed_ and hides the retry picture, so a new attempt starts from a panel that
    // ignores taps.
    SetPanelTappable(false);
    // Play sets preparing_ after this call, while DownloadFromCloud leaves it alone. That
    // difference is how Update and OnAppBackground tell a download from a clip being prepared.
    loading_ = true;
    if (videoPlayer) videoPlayer->SetTime(beginTime);
}

Routine AdjustVideo::playThisURLInVideo(std::string path) {
    if (SoundCardApplicationManager* manager = deck ? deck->applicationManager : nullptr) {
        if (manager->videoLocal) manager->videoLocal->SetActive(true);
        if (manager->videoYoutube) manager->videoYoutube->SetActive(false);
    }
    const int generation = playGeneration_;
    videoPlayer->SetUrl(path);
    videoPlayer->Prepare();
    // No time-out: a clip still being prepared keeps the indicator up until Stop. A clip the
    // player gives up on (damaged, not a video) is handled by the latest Play that asked for it.
    while (!videoPlayer->IsPrepared()) {
        // An error is handled only while a Play is still waiting, this routine belongs to the
        // latest one, and the player still holds this path. Stop clears preparing_, so an error
        // that shows up after it removes no file.
        if (preparing_ && generation == playGeneration_ && videoPlayer->Url() == path &&
            !videoPlayer->LastError().empty()) {
            OnPrepareFailed(path, videoPlayer->LastError());
            co_return;
        }
        co_await NextFrame{};
    }

    ++startSteps_;
    refetched_.erase(FileNamePart(path));  // a clip that plays is never touched
    loading_ = preparing_ = false;
    // Start has set the texture once already; it is read again here so that the image shows the
    // one the player offers now that the clip is prepared.
    if (movieImage && movieImage->rawImage) movieImage->rawImage->texture = videoPlayer->Texture();
    log::Info("Video should play");
    // A pause pressed while the clip was still being prepared holds it at its first picture.
    if (!pausedWhilePreparing_) videoPlayer->Play();
    pausedWhilePreparing_ = false;
    if (movieCanvasGroup) {
        TweenManager& tw = GetRuntime().Tweens();
        tw.Kill(movieCanvasGroup);
        tw.Fade(*movieCanvasGroup, 1, kMovieFadeInSeconds);
    }
}

// The clip in the data folder cannot be played. The deck goes back to where the command found it
// (a sing-along ends), and the clip is removed and fetched again, once: the download issues the
// command again when it is stored. A copy that fails too is removed as well, with the notice; a
// later play fetches it once more and, should that copy fail as well, shows the notice again.
void AdjustVideo::OnPrepareFailed(const std::string& path, const std::string& error) {
    // The bare file name is the key in refetched_ and also the name handed to the download, so
    // both speak of the same clip.
    const std::string file = FileNamePart(path);
    log::Warn("Clip {} cannot be played ({}); it is removed", file, error);
    preparing_ = false;
    // The deck is moved back before the new download begins, since DownloadFromCloud records
    // deck->isSing as it stands at that moment.
    if (deck) {
        if (deck->isSing) {
            deck->ExitSingALong();
        } else {
            deck->GoToReady();
        }
    } else {
        Stop();
    }
    // A removal that fails is ignored rather than thrown, and the steps below still run.
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
    // insert reports true when the name was not in the set yet. The first failure therefore
    // fetches the clip again; a second failure with no successful start in between finds the name
    // there and shows the notice. A successful start erases the name, which allows one fresh fetch
    // later.
    if (refetched_.insert(file).second) {
        DownloadFromCloud(file);
        return;
    }
    if (popup) popup->Pop(PopupType::Information, "Notice.Title", "Notice.Internetlost", false, "");
}

void AdjustVideo::OnAppBackground() {
    const bool playing = videoPlayer && videoPlayer->IsPlaying();
    if (!playing && !loading_) return;
    // Worked out before the deck is called, because the deck's commands can come back to this
    // object and change both flags.
    const bool downloading = loading_ && !preparing_;
    requestedFile_.clear();  // the download's end issues no command
    if (!deck) {
        if (playing) Pause();
        return;
    }
    if (deck->isSing) {
        deck->ExitSingALong();
    } else if (downloading) {
        deck->GoToReady();
    } else {
        deck->OnClickPause();
    }
}

void AdjustVideo::Pause() {
    videoPlayer->Pause();
    // The player has nothing to hold yet, so the wish is kept for the routine, which then skips
    // its Play call once the clip is prepared.
    if (preparing_) pausedWhilePreparing_ = true;
}

void AdjustVideo::PlayContinue() {
    // Takes back a pause pressed during preparation, so the waiting routine starts the clip as
    // usual.
    pausedWhilePreparing_ = false;
    videoPlayer->Play();
    log::Info("PlayContinue");
}

void AdjustVideo::Stop() {
    TweenManager& tw = GetRuntime().Tweens();
    videoPlayer->Stop();
    // With preparing_ false, a routine that is still waiting no longer acts on a player error.
    loading_ = preparing_ = pausedWhilePreparing_ = false;
    if (movieCanvasGroup) {
        tw.Kill(movieCanvasGroup);
        tw.Fade(*movieCanvasGroup, 0, 0);
    }
    SetIndicatorOrder(kIdleOrder);
    SetPanelTappable(false);
    if (CanvasGroup* group = IndicatorGroup()) {
        tw.Kill(group);
        tw.Fade(*group, 0, kIndicatorFadeSeconds);
    }
}

// Length in seconds, frames divided by frame rate: 750 frames at 25 per second give 30. The test
// is written as !(rate > 0) so that a rate that is not a number also gives 0.
double AdjustVideo::CalculateLengh() const {
    const float rate = videoPlayer->FrameRate();
    // A player that knows no rate yet has no length.
    if (!(rate > 0)) return 0;
    return static_cast<double>(videoPlayer->FrameCount()) / static_cast<double>(rate);
}

void AdjustVideo::OnVideoFinished(IVideoPlayer& /*player*/) {
    EventVideoFinished();
}

void AdjustVideo::EventVideoFinished() {
    TweenManager& tw = GetRuntime().Tweens();
    log::Info("End Video");
    loading_ = preparing_ = false;
    if (movieCanvasGroup) {
        tw.Kill(movieCanvasGroup);
        tw.Fade(*movieCanvasGroup, 0, kMovieFadeOutSeconds);
    }
    // isSing is tested before GoToReady below moves the deck on, and the score is given only when
    // a sing-along clip reaches its end. Stop doesn't pass through here.
    if (deck && deck->isSing && scoreManager) scoreManager->DoScoreEffect(*deck);
    if (deck) deck->isPause = false;
    SetIndicatorOrder(kIdleOrder);
    SetPanelTappable(false);
    if (CanvasGroup* group = IndicatorGroup()) {
        tw.Kill(group);
        tw.Fade(*group, 0, kIndicatorFadeSeconds);
    }
    if (!deck) return;
    if (deck->handGuide) deck->handGuide->RemoveGuide();
    deck->GoToReady();
}

// --- Single-clip download ---

void AdjustVideo::DownloadFromCloud(const std::string& url) {
    const std::string destination = LocalVideoUrl(context_.device.PersistentDataPath(), url);
    // The client is made at the first download and kept for later ones. If none could be made, the
    // next download tries again.
    if (!storage_ && context_.storageFor) storage_ = context_.storageFor(context_.settings.bucket);
    if (!storage_) {
        log::Error("No storage client for bucket \"{}\"; {} is not downloaded",
                   context_.settings.bucket, url);
        // Leaves before the layout step, so no loading indicator is raised for a download that
        // will not run.
        return;
    }
    std::shared_ptr<IStorageReference> reference = storage_->GetReference(CloudVideoPath(url));
    PrepareMovieLayout();
    SetProgressText("Prepare to download ...");
    if (deck) {
        // Play and sing are locked while the clip is fetched; ShowFailure unlocks them if the
        // download fails.
        if (deck->buttonPlay && deck->buttonPlay->button)
            deck->buttonPlay->button->interactable = false;
        if (deck->buttonSing && deck->buttonSing->button)
            deck->buttonSing->button->interactable = false;
    }
    // An old error must go before the new download reports anything, as Update takes a non-empty
    // text for a failure. This clears storageFull_ too.
    SetErrMsg("");
    // What the completion re-issues, and for whom.
    requestedFile_ = FileNamePart(url);
    requestedSing_ = deck && deck->isSing;
    // The client writes the clip beside its destination and renames it into place when complete,
    // so a failed download never replaces a clip that is already there.
    std::shared_ptr<HandOver> handOver = handOver_;
    // The callbacks hold the HandOver by shared pointer, not this object, so its mutex still
    // exists if they run after the controller is destroyed. The owner is tested and used under the
    // same lock.
    reference->GetFileAsync(
        destination,
        [handOver](const StorageProgress& progress) {
            std::lock_guard lock(handOver->mutex);
            if (handOver->owner)
                handOver->owner->OnDownloadProgress(progress.bytesTransferred,
                                                    progress.totalByteCount);
        },
        [handOver](const StorageCompletion& completion) {
            std::lock_guard lock(handOver->mutex);
            if (handOver->owner) handOver->owner->OnDownloadCompleted(completion);
        });
}

// Storage client thread: values only.
void AdjustVideo::OnDownloadProgress(int64_t transferred, int64_t total) {
    // Both counts are stored before the flag, so an Update that sees the flag finds them in place.
    bytesTransferred = transferred;
    totalByteCount = total;
    isDownloadStarted = true;
}

// Storage client thread: values only. The error text is stored before the started flag, so the
// update that sees the flag also sees the text.
void AdjustVideo::OnDownloadCompleted(const StorageCompletion& completion) {
    if (!completion.isFaulted && !completion.isCanceled) {
        log::Info("File downloaded.");
        // Makes the two counts equal, so the read-out ends at the full size even when the last
        // progress report came earlier.
        bytesTransferred = totalByteCount.load();
        isDownloaed = true;
        return;
    }
    // The fixed text serves a cancelled download without an exception. When there is an exception,
    // its text replaces this one, with the first storage error preferred over the general message.
    std::string message = completion.isCanceled ? "Download error." : "";
    bool noSpace = false;
    if (completion.exception) {
        const StorageAggregateError& error = *completion.exception;
        if (const StorageInnerError* inner = FirstStorageError(error)) {
            message = inner->message;
        } else {
            message = error.message;
        }
        // Taken from the first inner error whether or not it is marked as a storage error, unlike
        // the message above.
        noSpace = !error.innerErrors.empty() && error.innerErrors.front().noSpace;
    }
    {
        // Text and disk-full mark change under one lock, so Update can't pair a new message with
        // an old mark.
        std::lock_guard lock(errMutex_);
        errMsg_ = std::move(message);
        storageFull_ = noSpace;
    }
    // A failure before any progress report is shown too.
    isDownloadStarted = true;
}

// The command that asked for `file` is issued again only while its card is still docked (the dock
// move over) showing its clip side, in the same mode, and the clip is not already starting:
// otherwise the child has moved on, and the stored file waits for the next play.
bool AdjustVideo::StillWaitingFor(const std::string& file, bool sing) const {
    if (!deck || !deck->isDocked || deck->isSing != sing) return false;
    const SoundCard* card = deck->currentSoundCard;
    // Without a current card there is no dock move to wait for, and the remaining tests decide.
    if (card && !card->IsDockDone()) return false;
    // The index is checked against both ends of the list before it is used below.
    if (deck->currentIndex < 0 || deck->currentIndex >= static_cast<int>(deck->list.size()))
        return false;
    const ModelSoundCard& model = deck->list[static_cast<size_t>(deck->currentIndex)];
    if (model.isFront || VideoFileName(model.videoName) != file) return false;
    const bool starting = preparing_ || (videoPlayer && videoPlayer->IsPlaying());
    // Holds back only when the clip being started is this same file. If the player is busy with a
    // different clip, the command is still issued.
    return !(starting && videoPlayer && FileNamePart(videoPlayer->Url()) == file);
}

std::string AdjustVideo::ErrMsg() const {
    std::lock_guard lock(errMutex_);
    return errMsg_;
}

void AdjustVideo::SetErrMsg(std::string message) {
    std::lock_guard lock(errMutex_);
    errMsg_ = std::move(message);
    storageFull_ = false;
}

// --- Per frame ---

void AdjustVideo::Update() {
    if (isDownloadStarted) {
        std::string error;
        bool storageFull = false;
        {
            // The pair is copied and the lock released before the dialogs are called, so a storage
            // thread is not held up by UI work.
            std::lock_guard lock(errMutex_);
            error = errMsg_;
            storageFull = storageFull_;
        }
        if (error.empty()) {
            SetProgressText(
                SizeExtensions::ProgressText(bytesTransferred.load(), totalByteCount.load()));
        } else if (ProgressTextNow() != error) {
            // isDownloadStarted stays set after a failure, so this test runs again on later
            // frames. The label serves as the memory: once it holds the error text, the notice is
            // not raised again.
            if (popup) {
                if (storageFull) {
                    popup->StorageFullPopup();
                } else {
                    popup->Pop(PopupType::Information, "Notice.Title", "Notice.Internetlost", false,
                               "");
                }
            }
            SetProgressText(error);
            // The indicator still up for this download: the deck waits for nothing more.
            if (loading_ && !preparing_) ShowFailure();
        }
    }
    if (isDownloaed) {
        // The stored clip is started through the deck's own command rather than by Play, so the
        // deck goes through the same steps as for a press of the button.
        if (StillWaitingFor(requestedFile_, requestedSing_)) {
            if (deck->isSing) {
                deck->OnClickSing();
            } else {
                deck->OnClickPlay();
            }
        }
        // Lowered whether or not a command was issued, so one finished download is handled once.
        isDownloaed = false;
        isDownloadStarted = false;
        SetProgressText("");
    }
    if (videoPlayer && videoPlayer->IsPlaying() && slider && slider->slider) {
        // The range is set again on each frame because the length is 0 until the player knows its
        // frame rate.
        slider->slider->maxValue = static_cast<float>(CalculateLengh());
        slider->slider->value = static_cast<float>(videoPlayer->Time());
    }
}

void AdjustVideo::ShowFailure() {
    // With loading_ down, OnAppBackground no longer takes this for a running download.
    loading_ = false;
    if (loadingIndicator) loadingIndicator->StopLoading();
    SetPanelTappable(true);
    if (!deck) return;
    const int i = deck->currentIndex;
    // An index outside the list counts as not front, which leaves sing usable.
    const bool front = i >= 0 && i < static_cast<int>(deck->list.size()) &&
                       deck->list[static_cast<size_t>(i)].isFront;
    if (deck->buttonPlay && deck->buttonPlay->button) deck->buttonPlay->button->interactable = true;
    // Sing comes back only when the card doesn't show its front; play comes back on either side.
    if (deck->buttonSing && deck->buttonSing->button)
        deck->buttonSing->button->interactable = !front;
}

void AdjustVideo::OnClickRetry() {
    // Ignores a tap unless a failure is on show. PrepareMovieLayout clears failed_, so once a
    // retry has begun loading, further taps do nothing.
    if (!failed_ || !deck) return;
    if (deck->isSing) {
        deck->OnClickSing();
    } else {
        deck->OnClickPlay();
    }
}

// --- Helpers ---

void AdjustVideo::SetPanelTappable(bool tappable) {
    // Flag, picture and touch handling change together here, so IsFailed agrees with what the
    // panel shows.
    failed_ = tappable;
    if (retryIcon) retryIcon->SetActive(tappable);
    // While false, the panel lets touches through to what lies beneath it; while true, it catches
    // them for the retry.
    if (CanvasGroup* group = IndicatorGroup())
        group->blocksRaycasts = group->interactable = tappable;
}

CanvasGroup* AdjustVideo::IndicatorGroup() const {
    // The node owns the group, so callers must not keep or delete the pointer. It is null without
    // an indicator or when its node has no group.
    return loadingIndicator ? loadingIndicator->GetNode().canvasGroup.get() : nullptr;
}

void AdjustVideo::SetIndicatorOrder(int order) {
    if (!loadingIndicator) return;
    if (Canvas* canvas = loadingIndicator->GetNode().canvas.get()) canvas->sortingOrder = order;
}

void AdjustVideo::SetProgressText(const std::string& text) {
    if (progressText && progressText->text) progressText->text->SetText(text);
}

std::string AdjustVideo::ProgressTextNow() const {
    return progressText && progressText->text ? progressText->text->GetText() : std::string();
}

}  // namespace sc
