/*
 * Publishes the card catalogue and the progress of a download as named fields, and loads that
 * catalogue from a file. The getters set up in the constructor capture `this` and read the members
 * at each call, so they follow a later LoadCatalogue and must not be called once the manager is
 * gone.
 */
#include "app/SoundCardApplicationManager.h"

#include "app/core/AppContext.h"

namespace sc {

const std::string SoundCardApplicationManager::UriFileScheme = std::string("file") + "://";

SoundCardApplicationManager::SoundCardApplicationManager(AppContext& context) : context_(context) {
    Expose("itemCount", [this] {
        return FieldValue{souncCardData ? static_cast<double>(souncCardData->m_Items.size()) : 0.0};
    });
    ExposeIndexed("item", [this](int i) -> FieldValue {
        // No catalogue or an index out of range gives an empty value instead of an error.
        if (!souncCardData || i < 0 || i >= static_cast<int>(souncCardData->m_Items.size()))
            return {};
        const auto& it = souncCardData->m_Items[i];
        return FieldValue{std::to_string(it.pack) + ":" + std::to_string(it.no) + ":" + it.word +
                          ":" + it.prefix};
    });
    ExposeField("videoLocal", &videoLocal);
    ExposeField("videoYoutube", &videoYoutube);
    Expose("isDownloadStarted", [this] { return FieldValue{isDownloadStarted.load()}; });
    Expose("isDownloadCompleted", [this] { return FieldValue{isDownloadCompleted.load()}; });
    Expose("bytesTransferred",
           [this] { return FieldValue{static_cast<double>(bytesTransferred.load())}; });
    Expose("totalByteCount",
           [this] { return FieldValue{static_cast<double>(totalByteCount.load())}; });
    ExposeField("errMsg", &errMsg);
}

}  // namespace sc

namespace sc {

void SoundCardApplicationManager::LoadCatalogue(const std::string& path) {
    // If loading throws, the old catalogue stays in use. Otherwise it is freed here, so
    // souncCardData must be pointed at the new one straight away.
    catalogue_ = std::make_unique<SoundCardData>(SoundCardData::LoadFromFile(path));
    souncCardData = catalogue_.get();
}

}  // namespace sc
