// SPDX-License-Identifier: Apache-2.0
#pragma once
// AdjustVideo: shows a card's clip. It plays a clip file from the persistent data folder through a
// video player into the movie surface, shows the loading indicator while the clip is prepared,
// keeps the position slider in step, reports the end of the clip to the deck, and downloads a
// missing clip from the cloud bucket with a progress read-out. When that download fails, the
// notice shows and the label keeps the error; the dots stop, play and sing come back, and a tap
// on the panel (OnClickRetry) or on play tries again.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <set>
#include <string>

#include "engine/automation/PartViews.h"
#include "engine/routine/Routine.h"
#include "engine/scene/Component.h"

namespace sc {

struct AppContext;
class IStorage;
class IVideoPlayer;
class SoundCardDeck;
class ScoreManager;
class LoadingDots;
class Popup;
class CanvasGroup;
struct StorageProgress;
struct StorageCompletion;

class AdjustVideo : public Component {
public:
    static constexpr const char* kTypeName = "AdjustVideo";
    // The file scheme prefix, the platform's name of the file URI scheme followed by "://".
    static const std::string UriFileScheme;

    AdjustVideo(AppContext& context, std::shared_ptr<IVideoPlayer> player);
    ~AdjustVideo() override;

    IVideoPlayer* videoPlayer = nullptr;
    SoundCardDeck* deck = nullptr;
    CanvasGroup* movieCanvasGroup = nullptr;
    Node* slider = nullptr;  // may be absent
    double beginTime = 10.0;
    ScoreManager* scoreManager = nullptr;
    LoadingDots* loadingIndicator = nullptr;
    Node* progressText = nullptr;
    Node* movieImage = nullptr;
    // Download state: written by the storage client's threads, read by the per-frame update.
    std::atomic<bool> isDownloaed{false};
    std::atomic<bool> isDownloadStarted{false};
    std::atomic<int64_t> bytesTransferred{0};
    std::atomic<int64_t> totalByteCount{0};
    Popup* popup = nullptr;
    // Shown in the loading panel in place of the dots once a download has failed; may be absent.
    Node* retryIcon = nullptr;

    void Create() override;
    void Start() override;
    void Update() override;
    // Leaving the app stops what runs: a sing-along is abandoned (its clip never ends, so no
    // score comes), a clip playing or being prepared pauses as the pause button pauses it, and a
    // download goes on but starts nothing when it ends. Coming back changes nothing: the clip
    // waits for play.
    void OnAppBackground() override;

    void Play(const std::string& url);
    bool IsExist(const std::string& url) const;
    void Pause();
    void PlayContinue();
    void Stop();
    double CalculateLengh() const;
    void PrepareMovieLayout();
    void OnVideoFinished(IVideoPlayer& player);
    void EventVideoFinished();
    void DownloadFromCloud(const std::string& url);
    Routine playThisURLInVideo(std::string path);
    // The loading panel's tap after a failed download: the command that asked for the clip,
    // again.
    void OnClickRetry();
    // The panel shows a failed download and takes a tap.
    bool IsFailed() const { return failed_; }

    // The error text of the last failed download ("" when none); guarded for the hand-over.
    std::string ErrMsg() const;
    void SetErrMsg(std::string message);
    // The local video path of `url`: the data folder joined with the file-name part of `url`.
    std::string LocalPathFor(const std::string& url) const;
    // How many times the clip start steps have run (once per routine that saw the player prepared).
    int StartSteps() const { return startSteps_; }
    // The loading indicator is up for a clip being prepared or downloaded: from the layout step
    // until the clip starts, or Stop, or the clip's end.
    bool IsLoading() const { return loading_; }

private:
    // What the storage client's threads reach this controller through. The destructor clears
    // `owner` under the lock, so a late report after the scene is gone is dropped.
    struct HandOver {
        std::mutex mutex;
        AdjustVideo* owner = nullptr;
    };

    bool StillWaitingFor(const std::string& file, bool sing) const;
    void OnPrepareFailed(const std::string& path, const std::string& error);
    void OnDownloadProgress(int64_t transferred, int64_t total);
    void OnDownloadCompleted(const StorageCompletion& completion);
    CanvasGroup* IndicatorGroup() const;
    void SetIndicatorOrder(int order);
    // The failed download's panel: dots stopped, the retry picture, a tap on the panel tries
    // again, play and sing usable; or back to a panel that only shows.
    void ShowFailure();
    void SetPanelTappable(bool tappable);
    void SetProgressText(const std::string& text);
    std::string ProgressTextNow() const;

    AppContext& context_;
    std::shared_ptr<IVideoPlayer> player_;
    std::shared_ptr<IStorage> storage_;  // the bucket's client, made at the first download
    std::shared_ptr<HandOver> handOver_;
    mutable std::mutex errMutex_;
    std::string errMsg_;
    int startSteps_ = 0;
    bool loading_ = false;
    bool failed_ = false;
    bool preparing_ = false;  // a Play is waiting for its clip
    bool pausedWhilePreparing_ = false;
    int playGeneration_ = 0;  // counts the Play calls: the latest one answers for a failure
    std::set<std::string> refetched_;  // clips removed and fetched again after a failure
    std::string requestedFile_;        // the clip the last download was asked for
    bool requestedSing_ = false;       // and whether it was asked for by sing
    bool storageFull_ = false;         // guarded by errMutex_: the last failure was a full disk
    VideoPlayerView videoPlayerView_{
        [this] { return static_cast<const IVideoPlayer*>(videoPlayer); }};
    CanvasGroupView movieCanvasGroupView_{
        [this] { return static_cast<const CanvasGroup*>(movieCanvasGroup); }};
};

}  // namespace sc
