// SPDX-License-Identifier: Apache-2.0
#pragma once
// DownloadPopup: the premium download dialog. An info line, a percentage and a marker that
// travels along a track from -182 to 182. When the run's last item is stored it shows 100%,
// extracts an optional ZIP archive, says "Download Completed!" and closes itself 1.5 s later.
// A close control shows all along, and the back key does the same: while the run goes it stops
// the run (keeping the clips stored so far), since a slow or failing network must not hold the
// child in the dialog; after a failed last item it is the way out.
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
    Node* buttonClose = nullptr;  // the close control
    // The manager whose premium run the dialog shows, and stops when it is closed.
    SoundCardApplicationManager* applicationManager = nullptr;

    void Update() override;

    void StartDownload();
    void UpdateInfo(const std::string& text);
    void UpdateProcess(float percent);
    Routine Close();
    // The close control and the back key: stops a run that is going, and hides the dialog and
    // the premium offer under it at once.
    void OnClickClose();

    const std::shared_ptr<Link>& GetLink() const { return link_; }

private:
    void ExtractArchive();
    void SetInfoText(const std::string& text);

    AppContext& context_;
    std::shared_ptr<Link> link_;
    RoutineId closing_ = kNoRoutine;
};

}  // namespace sc
