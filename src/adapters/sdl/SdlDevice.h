// SPDX-License-Identifier: Apache-2.0
#pragma once
// SdlDevice: application and device information from SDL (locale, display density, the per-user
// data folder, the browser), with overrides from the settings for tests and headless runs.
// The system language is the one the user's messages are in, by the usual order of the locale
// variables ($LANGUAGE, then $LC_ALL, $LC_MESSAGES and $LANG), else the system's (SDL's) own.
// A headless device never launches a browser: it logs "Open URL: <url>" and remembers the address.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "ports/Device.h"

namespace sc {

class SdlHost;

struct SdlDeviceOptions {
    // "en", "ko", "id", ...; empty asks the system's preferred locales.
    std::string languageOverride{};
    std::optional<RectF> safeAreaOverride{};  // screen pixels, origin at the lower-left
    // Empty uses SDL's per-user folder for the organisation and application names below.
    std::string dataDirOverride{};
    std::string organization = "SoundCards";
    std::string applicationName = "SoundCards";
    std::string applicationVersion{};
    std::optional<float> dpiOverride{};
    bool headless = false;
};

class SdlDevice final : public IDevice {
public:
    // `host` gives the window (screen size, display); without one the screen size is 0.
    explicit SdlDevice(SdlDeviceOptions options, SdlHost* host = nullptr);
    // The window, when it is made after the device (the data folder is needed first).
    void SetHost(SdlHost* host) { host_ = host; }

    void SetTargetFrameRate(int fps) override { targetFrameRate_ = fps; }
    int TargetFrameRate() const override { return targetFrameRate_; }
    void SetScreenNeverSleep(bool never) override;
    bool ScreenNeverSleep() const override { return neverSleep_; }
    float ScreenDpi() const override;
    int ScreenWidth() const override;
    int ScreenHeight() const override;
    RectF SafeArea() const override;
    std::string SystemLanguage() const override;
    std::string ApplicationVersion() const override { return options_.applicationVersion; }
    std::string PersistentDataPath() const override;
    void OpenURL(const std::string& url) override;
    void Quit() override { quitRequested_ = true; }
    bool QuitRequested() const override { return quitRequested_; }

    const std::string& LastOpenedUrl() const { return lastOpenedUrl_; }

    // The English name of a language given by its ISO 639 code, with or without a region
    // ("ko", "ko_KR", "id-ID"); "Unknown" for a language outside the known ones.
    static std::string LanguageName(std::string_view isoCode);
    // The locale code the user's messages are asked in by the environment: the first entry of
    // $LANGUAGE (a list separated by colons) that names a language, else the first of $LC_ALL,
    // $LC_MESSAGES and $LANG that is set and not empty ("C" and "POSIX" then name no language,
    // which gives ""). nullopt when none of them says anything.
    static std::optional<std::string> EnvironmentLocale(
        const std::function<const char*(const char*)>& variable);

private:
    SdlDeviceOptions options_;
    SdlHost* host_;
    int targetFrameRate_ = 60;
    bool neverSleep_ = false;
    bool quitRequested_ = false;
    std::string lastOpenedUrl_;
    mutable std::string dataPath_;
};

}  // namespace sc
