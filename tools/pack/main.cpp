// SPDX-License-Identifier: Apache-2.0
// soundcards-pack: builds Sound Cards content from a manifest of packs and cards (see
// docs/AUTHORING.md): a content folder the app reads and a bucket folder of clips to publish.

#include <CLI/CLI.hpp>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>

#include "base/Log.h"
#include "tools/pack/PackBuilder.h"
#include "tools/pack/Progress.h"

#ifndef SC_APP_VERSION
#define SC_APP_VERSION "0"
#endif

namespace {

// The exit status: 0 built (or, with --check, checked) without a problem; kProblems: the build
// found problems, each printed with its file and line, and wrote nothing; kUsage: it could not
// start, for a wrong command line or a manifest that is missing or cannot be read.
constexpr int kProblems = 1;
constexpr int kUsage = 2;
constexpr const char* kExitStatus =
    "Exit status:\n"
    "  0  the content was built (or checked) without a problem\n"
    "  1  the build found problems, each printed with its file and line, and wrote nothing\n"
    "  2  it could not start: a wrong command line, or a manifest that is missing or cannot be\n"
    "     read";

// Every line the program prints starts with its name.
void Say(const std::string& text) {
    std::cerr << "soundcards-pack: " << text << "\n";
}

int Usage(const std::string& problem) {
    Say(problem);
    Say("see soundcards-pack --help");
    return kUsage;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace sc::pack;
    CLI::App app{"soundcards-pack: builds Sound Cards content from a manifest of packs and cards.",
                 "soundcards-pack"};
    app.footer(kExitStatus);
    app.set_version_flag("--version", std::string("soundcards-pack ") + SC_APP_VERSION,
                         "Print the version and exit");
    BuildOptions options;
    bool quiet = false;
    app.add_option("manifest", options.manifest, "The manifest (TOML) of the packs and cards")
        ->type_name("MANIFEST");
    app.add_option("--out", options.out,
                   "Content folder to write (replaced as a whole when the build succeeds)")
        ->type_name("DIR");
    app.add_option("--bucket-out", options.bucketOut,
                   "Bucket folder to write videos/, premiums/ and manifest.json to (default: "
                   "the content folder's bucket/)")
        ->type_name("DIR");
    app.add_option("--sources", options.sources,
                   "Folder the manifest's file names are relative to (default: the manifest's "
                   "sources, else its own folder)")
        ->type_name("DIR");
    app.add_option("--interface", options.interface,
                   "Content folder to take the interface from: buttons, effect sounds, texts, "
                   "splash (default: the installed content)")
        ->type_name("DIR");
    app.add_flag("--encode-clips", options.encodeClips,
                 "Re-encode the clips to 640x360 H.264/AAC MP4 (as encode_clips = true does)");
    app.add_flag("--check", options.checkOnly, "Only check the manifest and its files");
    app.add_option("--jobs,-j", options.jobs,
                   "Work on N files at a time (default: one per "
                   "processor, at most 8)")
        ->type_name("N")
        ->check(CLI::Range(1, 64));
    app.add_flag("--quiet,-q", quiet, "Print only problems");
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForVersion& e) {
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        return Usage(e.what());
    }
    if (options.manifest.empty())
        return Usage("no manifest given: soundcards-pack MANIFEST --out DIR");
    if (!options.checkOnly && options.out.empty()) return Usage("--out DIR is needed (or --check)");
    std::error_code error;
    if (!std::filesystem::is_regular_file(options.manifest, error))
        return Usage(
            options.manifest + ": " +
            (std::filesystem::exists(options.manifest, error) ? "not a file" : "no such file"));
    if (!std::ifstream(options.manifest)) return Usage(options.manifest + ": cannot be read");
    sc::log::SetConsoleLevel(spdlog::level::warn);

    Progress progress(!quiet);
    const BuildReport report = BuildContent(options, progress);
    for (const Problem& warning : report.warnings)
        if (!quiet) Say("warning: " + warning.Text());
    for (const Problem& problem : report.problems) Say(problem.Text());
    if (!report.ok) {
        const size_t count = report.problems.size();
        Say(std::to_string(count) + (count == 1 ? " problem" : " problems") +
            "; nothing was written");
        return kProblems;
    }
    if (!quiet) Say(report.summary);
    return 0;
}
