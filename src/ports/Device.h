// SPDX-License-Identifier: Apache-2.0
#pragma once
// Application and device information.

#include <string>

#include "base/Types.h"

namespace sc {

class IDevice {
public:
    virtual ~IDevice() = default;
    virtual void SetTargetFrameRate(int fps) = 0;
    virtual int TargetFrameRate() const = 0;
    virtual void SetScreenNeverSleep(bool never) = 0;
    virtual bool ScreenNeverSleep() const = 0;
    virtual float ScreenDpi() const = 0;  // 0 when unknown
    virtual int ScreenWidth() const = 0;
    virtual int ScreenHeight() const = 0;
    // Safe area in screen pixels, origin at the lower-left corner.
    virtual RectF SafeArea() const = 0;
    // The device language in English ("Korean", "Indonesian", "Japanese", ...).
    virtual std::string SystemLanguage() const = 0;
    virtual std::string ApplicationVersion() const = 0;
    virtual std::string PersistentDataPath() const = 0;
    virtual void OpenURL(const std::string& url) = 0;
    virtual void Quit() = 0;
    virtual bool QuitRequested() const = 0;
};

}  // namespace sc
