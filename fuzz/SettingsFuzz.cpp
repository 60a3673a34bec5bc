// SPDX-License-Identifier: Apache-2.0
// The settings file (TOML) as `--config FILE`: it is read or refused with one SettingsError.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/FuzzSupport.h"
#include "host/SettingsLoader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string file = (sc::fuzz::ScratchDir() / "settings.toml").string();
    sc::fuzz::WriteFile(file, std::string_view(reinterpret_cast<const char*>(data), size));
    try {
        (void)sc::SettingsLoader::Parse({"--config", file});
    } catch (const sc::SettingsError&) {
    }
    return 0;
}
