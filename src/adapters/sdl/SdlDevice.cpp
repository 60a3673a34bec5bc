// SPDX-License-Identifier: Apache-2.0
#include "adapters/sdl/SdlDevice.h"

#include <SDL.h>

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "adapters/sdl/SdlHost.h"
#include "base/Log.h"
#include "base/RedactLink.h"

namespace sc {
namespace {

// Answers language, screen and folder queries from the options' override where there is one, then
// from the environment, the host's window or SDL. Locale codes are cut to their language part and
// lowercased before LanguageName maps them to English names. The data path is cached after its
// first use, while screen and language queries are worked out afresh on each call.
std::string Lower(std::string_view s) {
    std::string out(s);
    // The lambda takes unsigned char because tolower is undefined for negative values other than
    // EOF.
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    return out;
}

// "C" and "POSIX" ("C.UTF-8" too) name no language.
bool NamesALanguage(std::string_view code) {
    // Cuts at the first separator, so "ko_KR.UTF-8" becomes "ko" and "C.UTF-8" becomes "c";
    // without a separator the whole code stays.
    const std::string c = Lower(code.substr(0, code.find_first_of("_-.@")));
    return !c.empty() && c != "c" && c != "posix";
}

}  // namespace

SdlDevice::SdlDevice(SdlDeviceOptions options, SdlHost* host)
    : options_(std::move(options)), host_(host) {
    // A headless host turns the flag on; a windowed one leaves the option as given.
    if (host_ && host_->Headless()) options_.headless = true;
}

std::string SdlDevice::LanguageName(std::string_view isoCode) {
    const std::string code = Lower(isoCode.substr(0, isoCode.find_first_of("_-.@")));
    if (code == "ko") return "Korean";
    if (code == "id" || code == "in") return "Indonesian";  // "in" is the older code
    if (code == "en") return "English";
    if (code == "ja") return "Japanese";
    if (code == "zh") return "Chinese";
    if (code == "fr") return "French";
    if (code == "de") return "German";
    if (code == "es") return "Spanish";
    return "Unknown";
}

std::optional<std::string> SdlDevice::EnvironmentLocale(
    const std::function<const char*(const char*)>& variable) {
    if (const char* list = variable("LANGUAGE")) {
        std::string_view rest = list;
        while (!rest.empty()) {
            const size_t colon = rest.find(':');
            const std::string_view entry = rest.substr(0, colon);
            if (NamesALanguage(entry)) return std::string(entry);
            // Moves past the colon: "C:ko_KR:en" skips "C" and returns "ko_KR". A list that names
            // no language falls through to the variables below.
            rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
        }
    }
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = variable(name);
        // The first non-empty variable decides, even when it names no language: LC_ALL=C with
        // LANG=ko_KR gives "", not Korean.
        if (value && *value) return NamesALanguage(value) ? std::string(value) : std::string();
    }
    return std::nullopt;
}

std::string SdlDevice::SystemLanguage() const {
    if (!options_.languageOverride.empty()) return LanguageName(options_.languageOverride);
    // SDL reads $LANG before $LANGUAGE and never the LC_ variables; the environment is asked
    // first, and SDL speaks for systems whose locale lives elsewhere.
    if (const std::optional<std::string> locale =
            EnvironmentLocale([](const char* name) { return SDL_getenv(name); })) {
        // An empty locale is an answer, meaning untranslated messages, so SDL is not asked; only
        // nullopt goes on to it.
        return locale->empty() ? "English" : LanguageName(*locale);
    }
    std::string language;
    if (SDL_Locale* locales = SDL_GetPreferredLocales()) {
        // SDL ends the array with an entry whose language is null. The name is copied into a
        // string, so the list can be freed after the loop.
        for (const SDL_Locale* l = locales; l->language; ++l) {
            if (NamesALanguage(l->language)) {
                language = LanguageName(l->language);
                break;
            }
        }
        SDL_free(locales);
    }
    return language.empty() ? "English" : language;
}

void SdlDevice::SetScreenNeverSleep(bool never) {
    neverSleep_ = never;
    if (never) {
        SDL_DisableScreenSaver();
    } else {
        SDL_EnableScreenSaver();
    }
}

float SdlDevice::ScreenDpi() const {
    // The override also applies in headless runs and without a host. Otherwise 0 stands for an
    // unknown density.
    if (options_.dpiOverride) return *options_.dpiOverride;
    if (options_.headless || !host_) return 0;
    const int display = SDL_GetWindowDisplayIndex(host_->Window());
    float dpi = 0;
    if (display < 0 || SDL_GetDisplayDPI(display, &dpi, nullptr, nullptr) != 0) return 0;
    return dpi;
}

int SdlDevice::ScreenWidth() const {
    return host_ ? host_->OutputWidth() : 0;
}
int SdlDevice::ScreenHeight() const {
    return host_ ? host_->OutputHeight() : 0;
}

RectF SdlDevice::SafeArea() const {
    if (options_.safeAreaOverride) return *options_.safeAreaOverride;
    return {0, 0, static_cast<float>(ScreenWidth()), static_cast<float>(ScreenHeight())};
}

std::string SdlDevice::PersistentDataPath() const {
    // The path is chosen once and then kept, so later changes in the environment do not move it.
    if (dataPath_.empty()) {
        if (!options_.dataDirOverride.empty()) {
            dataPath_ = options_.dataDirOverride;
        } else if (char* pref = SDL_GetPrefPath(options_.organization.c_str(),
                                                options_.applicationName.c_str())) {
            dataPath_ = pref;
            SDL_free(pref);
        } else {
            log::Warn("No per-user data folder ({}); using ./data", SDL_GetError());
            dataPath_ = "data";
        }
        // SDL's path ends in a separator. "/home/data//" becomes "/home/data", while the size
        // check keeps a bare "/".
        while (dataPath_.size() > 1 && (dataPath_.back() == '/' || dataPath_.back() == '\\'))
            dataPath_.pop_back();
    }
    // Checked on each call, so a folder deleted meanwhile is made again. A failure is only logged,
    // and the caller still gets the path.
    std::error_code ec;
    if (!std::filesystem::is_directory(dataPath_, ec)) {
        std::filesystem::create_directories(dataPath_, ec);
        if (ec) log::Error("{}: cannot create the data folder: {}", dataPath_, ec.message());
    }
    return dataPath_;
}

void SdlDevice::OpenURL(const std::string& url) {
    // Stored in full and before the headless return, so LastOpenedUrl works without a browser; the
    // log lines use the redacted form.
    lastOpenedUrl_ = url;
    const std::string logged = RedactLink(url);
    log::Info("Open URL: {}", logged);
    if (options_.headless) return;
    if (SDL_OpenURL(url.c_str()) != 0)
        log::Warn("{}: the browser could not be opened: {}", logged, SDL_GetError());
}

}  // namespace sc
