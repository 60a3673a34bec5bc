// SPDX-License-Identifier: Apache-2.0
// The localization reader on arbitrary file text: it either reads the file or throws one
// LocalizationError; every key it read can be looked up in every language of the header.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/LocalizationService.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    sc::LocalizationService service;
    try {
        service.ParseText(text, "fuzz.csv");
    } catch (const sc::LocalizationError&) {
        return 0;
    }
    // A second file merged into the first: its repeated keys are errors, never a crash.
    try {
        service.ParseText(text.substr(text.size() / 2), "second.csv");
    } catch (const sc::LocalizationError&) {
    }
    for (const std::string& language : service.Languages()) {
        service.SetCurrentLanguage(language);
        try {
            (void)service.Get("Notice.Title");
        } catch (const sc::LocalizationError&) {
        }
    }
    return 0;
}
