// SPDX-License-Identifier: Apache-2.0
// What downloads keep in the data folder, on arbitrary bytes: a partial download's record
// ("NAME.partial.json") and the stored validators (".clip-validators.json"). A record that reads
// reads back the same when written again and names a validator to continue with; a damaged
// validators file is never trusted for a clip it does not describe, and recording a clip over it
// leaves a file that knows that clip.

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "adapters/curl/PartialDownload.h"
#include "adapters/curl/StoredValidators.h"
#include "base/Log.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::filesystem::path folder = [] {
        sc::log::SetConsoleLevel(spdlog::level::off);
        const auto f = sc::fuzz::ScratchDir() / "data";
        std::filesystem::create_directories(f);
        return f;
    }();
    sc::log::ClearHistory();
    FuzzedDataProvider input(data, size);
    const std::string record = input.ConsumeRandomLengthString(4096);
    if (const auto parsed = sc::PartialRecord::FromJson(record)) {
        if (parsed->IfRangeValue().empty()) sc::fuzz::Broken("a record with no validator");
        const auto again = sc::PartialRecord::FromJson(parsed->ToJson());
        if (!again || !(*again == *parsed)) sc::fuzz::Broken("a record that does not read back");
    }

    const std::string index = input.ConsumeRemainingBytesAsString();
    sc::fuzz::WriteFile(folder / sc::kStoredValidatorsFile, index);
    sc::fuzz::WriteFile(folder / "clip.mp4", "a stored clip");
    std::filesystem::remove(folder / "other.mp4");
    // A clip that is not there is never current, whatever the file says.
    if (sc::StoredValidators::Find(folder.string(), "other.mp4"))
        sc::fuzz::Broken("a validator for a clip that is not there");
    (void)sc::StoredValidators::Find(folder.string(), "clip.mp4");
    sc::StoredValidator validator;
    validator.object = "premiums/clip.mp4";
    validator.bucket = "https://bucket.example";
    validator.etag = "\"e1\"";
    sc::StoredValidators::Put(folder.string(), "clip.mp4", validator);
    const auto found = sc::StoredValidators::Find(folder.string(), "clip.mp4");
    if (!found || found->etag != validator.etag || found->object != validator.object)
        sc::fuzz::Broken("the clip just recorded is not known");
    if (sc::StoredValidators::Prune(folder.string()) < 0) sc::fuzz::Broken("a negative count");
    if (!sc::StoredValidators::Find(folder.string(), "clip.mp4"))
        sc::fuzz::Broken("a clip that is there was pruned");
    return 0;
}
