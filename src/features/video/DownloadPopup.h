// SPDX-License-Identifier: Apache-2.0
#pragma once
// DownloadPopup: the premium download dialog. An info line, a percentage and a marker that
// travels along a track from -182 to 182. When the run's last item is stored it shows 100%,
// extracts an optional ZIP archive, says "Download Completed!" and closes itself 1.5 s later.
// Once the run has ended, completed or not, a close control shows (a failed last item leaves
// the dialog open, and the child needs a way out); the back key closes it then too.
//
// Workers reach it only through its Link: texts they post are applied to the info line by the
// next per-frame update, and the completed flag is read there too.

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "engine/routine/Routine.h"
#include "engine/routine/RoutineScheduler.h"
#include "engine/scene/Component.h"

namespace sc {

struct AppContext;
class SoundCardApplicationManager;

class DownloadPopup : public Component {
public:
    static constexpr const char* kTypeName = "DownloadPopup";
    static constexpr float kTrackHalfWidth = 182;
    static constexpr double kCloseDelaySeconds = 1.5;

    // A thread-safe handle on the dialog that outlives it: what arrives after the dialog is gone
    // is dropped.
    class Link {
    public:
        // Shows `text` in the info line at the dialog's next per-frame update, unless the main
        // thread sets the line (UpdateInfo) first.
        void PostInfo(std::string text);
        void SetDownloadCompleted();
        // A posted text is still waiting for the dialog's update.
        bool HasPendingInfo() const;

    private:
        friend class DownloadPopup;
        mutable std::mutex mutex_;
        DownloadPopup* popup_ = nullptr;
        std::optional<std::string> pendingInfo_;
    };

    explicit DownloadPopup(AppContext& context);
    ~DownloadPopup() override;

    Node* imageCar = nullptr;
    Node* textPercent = nullptr;
    Node* textInfo = nullptr;
    std::string localPath;  // a ZIP archive to extract when the run completes ("" for none)
    std::string destPath;   // the folder to extract it into
    std::atomic<bool> isDownloadCompleted{false};
    Node* buttonClose = nullptr;  // the close control, shown once the run has ended
    // The manager whose premium run the dialog shows; without one the run counts as ended.
    SoundCardApplicationManager* applicationManager = nullptr;

    void Update() override;

    void StartDownload();
    void UpdateInfo(const std::string& text);
    void UpdateProcess(float percent);
    Routine Close();
    // The run shown has ended (the close control is up).
    bool CanClose() const;
    // The close control: hides the dialog and the premium offer under it at once.
    void OnClickClose();

    const std::shared_ptr<Link>& GetLink() const { return link_; }

private:
    void ExtractArchive();
    void SetInfoText(const std::string& text);

    AppContext& context_;
    std::shared_ptr<Link> link_;
    bool runStarted_ = false;
    RoutineId closing_ = kNoRoutine;
};

}  // namespace sc
