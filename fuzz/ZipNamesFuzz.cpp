// SPDX-License-Identifier: Apache-2.0
// ZIP extraction of well-formed archives whose entry names (and kinds) come from the input: every
// name either lands inside the destination or refuses the whole archive before anything is
// written. The archive is built with libzip, names stored byte for byte.

#include <fuzzer/FuzzedDataProvider.h>
#include <zip.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "adapters/zip/ZipArchive.h"
#include "fuzz/ZipChecks.h"

namespace {

// Builds the archive at `path`; false when libzip refuses a name (so there is nothing to test).
bool BuildArchive(FuzzedDataProvider& input, const std::string& path) {
    int error = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!archive) return false;
    const int entries = input.ConsumeIntegralInRange(1, 6);
    std::vector<std::string> contents;  // libzip reads them at zip_close
    contents.reserve(static_cast<size_t>(entries));
    for (int i = 0; i < entries && input.remaining_bytes() > 0; ++i) {
        const std::string name = input.ConsumeRandomLengthString(64);
        const bool folder = input.ConsumeBool();
        zip_int64_t index = -1;
        if (folder) {
            index = zip_dir_add(archive, name.c_str(), ZIP_FL_ENC_RAW);
        } else {
            contents.push_back(input.ConsumeRandomLengthString(32));
            zip_source_t* source =
                zip_source_buffer(archive, contents.back().data(), contents.back().size(), 0);
            if (!source) break;
            index = zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_RAW | ZIP_FL_OVERWRITE);
            if (index < 0) zip_source_free(source);
            // Some entries say they are symbolic links (Unix mode in the external attributes).
            if (index >= 0 && input.ConsumeBool()) {
                zip_file_set_external_attributes(archive, static_cast<zip_uint64_t>(index), 0,
                                                 ZIP_OPSYS_UNIX, (0120777u) << 16);
            }
        }
    }
    if (zip_close(archive) != 0) {
        zip_discard(archive);
        return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const auto sandbox = sc::fuzz::ScratchDir() / "names";
    const auto archive = sandbox / "in.zip";
    const auto dest = sandbox / "dest";
    sc::fuzz::ResetSandbox(sandbox);
    FuzzedDataProvider input(data, size);
    if (!BuildArchive(input, archive.string())) return 0;
    try {
        sc::ZipArchive().ExtractToDirectory(archive.string(), dest.string());
    } catch (const sc::ArchiveError&) {
    }
    sc::fuzz::CheckOnlyDestinationWritten(sandbox, archive, dest);
    return 0;
}
