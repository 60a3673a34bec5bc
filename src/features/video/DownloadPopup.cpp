// SPDX-License-Identifier: Apache-2.0
#include "features/video/DownloadPopup.h"

#include <cmath>
#include <exception>
#include <filesystem>
#include <stdexcept>

#include "base/Log.h"
#include "core/AppContext.h"
#include "engine/scene/Node.h"
#include "engine/scene/Runtime.h"
#include "features/shell/SoundCardApplicationManager.h"
#include "ports/Archive.h"

namespace sc {

void DownloadPopup::Link::PostInfo(std::string text) {
    std::lock_guard lock(mutex_);
    if (popup_) pendingInfo_ = std::move(text);
}

void DownloadPopup::Link::SetDownloadCompleted() {
    std::lock_guard lock(mutex_);
    if (popup_) popup_->isDownloadCompleted = true;
}

bool DownloadPopup::Link::HasPendingInfo() const {
    std::lock_guard lock(mutex_);
    return pendingInfo_.has_value();
}

DownloadPopup::DownloadPopup(AppContext& context)
    : context_(context), link_(std::make_shared<Link>()) {
    link_->popup_ = this;
    ExposeField("imageCar", &imageCar);
    ExposeField("textPercent", &textPercent);
    ExposeField("textInfo", &textInfo);
    ExposeField("localPath", &localPath);
    ExposeField("destPath", &destPath);
    Expose("isDownloadCompleted", [this] { return FieldValue{isDownloadCompleted.load()}; });
    ExposeField("buttonClose", &buttonClose);
}

DownloadPopup::~DownloadPopup() {
    std::lock_guard lock(link_->mutex_);
    link_->popup_ = nullptr;
    link_->pendingInfo_.reset();
}

void DownloadPopup::StartDownload() {
    isDownloadCompleted = false;
    if (buttonClose) buttonClose->SetActive(true);
    // The closing of an earlier run must not close this one.
    GetRuntime().Routines().Stop(closing_);
    {
        // A text left from an earlier run must not overwrite this run's first line.
        std::lock_guard lock(link_->mutex_);
        link_->pendingInfo_.reset();
    }
    GetRuntime().UI().Show("DownloadPopup", "Uncategorized", /*instant=*/false);
}

void DownloadPopup::UpdateInfo(const std::string& text) {
    {
        // A text posted before this one is older: it must not come back over this one.
        std::lock_guard lock(link_->mutex_);
        link_->pendingInfo_.reset();
    }
    SetInfoText(text);
}

void DownloadPopup::SetInfoText(const std::string& text) {
    if (textInfo && textInfo->text) textInfo->text->SetText(text);
}

void DownloadPopup::UpdateProcess(float percent) {
    if (imageCar) {
        const Vec3 position = imageCar->LocalPosition();
        imageCar->SetLocalPosition(
            {percent * (2 * kTrackHalfWidth) - kTrackHalfWidth, position.y, position.z});
    }
    if (textPercent && textPercent->text) {
        const float shown = std::floor(percent * 100.0f);
        textPercent->text->SetText(std::to_string(static_cast<int>(shown)) + "%");
    }
}

void DownloadPopup::Update() {
    std::optional<std::string> info;
    {
        std::lock_guard lock(link_->mutex_);
        info.swap(link_->pendingInfo_);
    }
    if (info) SetInfoText(*info);

    if (!isDownloadCompleted) return;
    UpdateProcess(1);
    ExtractArchive();
    UpdateInfo("Download Completed!");
    isDownloadCompleted = false;
    closing_ = GetRuntime().Routines().Start(Close(), this);
}

void DownloadPopup::OnClickClose() {
    if (applicationManager) applicationManager->CancelPremium();
    GetRuntime().Routines().Stop(closing_);
    UIElementManager& ui = GetRuntime().UI();
    ui.Hide("DownloadPopup");
    ui.Hide("PremiumPopup");
}

// An archive that is missing or bad is reported and otherwise ignored: the run has completed.
void DownloadPopup::ExtractArchive() {
    try {
        if (destPath.empty()) throw std::runtime_error("no destination folder is set");
        if (!std::filesystem::exists(destPath)) std::filesystem::create_directories(destPath);
        context_.archive.ExtractToDirectory(localPath, destPath);
    } catch (const std::exception& e) {
        log::Warn("Premium archive \"{}\" not extracted into \"{}\": {}", localPath, destPath,
                  e.what());
    }
}

Routine DownloadPopup::Close() {
    co_await WaitSeconds{kCloseDelaySeconds};
    UIElementManager& ui = GetRuntime().UI();
    ui.Hide("DownloadPopup");
    ui.Hide("PremiumPopup");
}

}  // namespace sc
