// SPDX-License-Identifier: Apache-2.0
// ZIP extraction of arbitrary bytes: the archive is extracted or refused with one ArchiveError,
// and nothing is ever written outside the destination folder.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "adapters/zip/ZipArchive.h"
#include "fuzz/ZipChecks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const auto sandbox = sc::fuzz::ScratchDir() / "raw";
    const auto archive = sandbox / "in.zip";
    const auto dest = sandbox / "dest";
    sc::fuzz::ResetSandbox(sandbox);
    sc::fuzz::WriteFile(archive, std::string_view(reinterpret_cast<const char*>(data), size));
    try {
        sc::ZipArchive().ExtractToDirectory(archive.string(), dest.string());
    } catch (const sc::ArchiveError&) {
    }
    sc::fuzz::CheckOnlyDestinationWritten(sandbox, archive, dest);
    return 0;
}
