// soundcards-pack: builds Sound Cards content from a manifest of packs and cards (see
// docs/AUTHORING.md): a content folder the app reads and a bucket folder of clips to publish.

#include <CLI/CLI.hpp>
#include <cstdio>
#include <iostream>

#include "base/Log.h"
#include "tools/pack/PackBuilder.h"
#include "tools/pack/Progress.h"

#ifndef SC_APP_VERSION
#define SC_APP_VERSION "0"
#endif

int main(int argc, char** argv) {
    using namespace sc::pack;
    CLI::App app{"soundcards-pack: builds Sound Cards content from a manifest of packs and cards.",
                 "soundcards-pack"};
    app.set_version_flag("--version", std::string("soundcards-pack ") + SC_APP_VERSION,
                         "Print the version and exit");
    BuildOptions options;
    bool quiet = false;
    app.add_option("manifest", options.manifest, "The manifest (TOML) of the packs and cards")
        ->required()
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
    } catch (const CLI::ParseError& e) {
        return app.exit(e);
    }
    if (!options.checkOnly && options.out.empty()) {
        std::cerr << "soundcards-pack: --out DIR is needed (or --check)\n";
        return 2;
    }
    sc::log::SetConsoleLevel(spdlog::level::warn);

    Progress progress(!quiet);
    const BuildReport report = BuildContent(options, progress);
    for (const Problem& warning : report.warnings)
        if (!quiet) std::cerr << "warning: " << warning.Text() << "\n";
    for (const Problem& problem : report.problems) std::cerr << problem.Text() << "\n";
    if (!report.ok) {
        std::cerr << "soundcards-pack: " << report.problems.size()
                  << (report.problems.size() == 1 ? " problem" : " problems")
                  << "; nothing was written\n";
        return 1;
    }
    if (!quiet) std::cerr << "soundcards-pack: " << report.summary << "\n";
    return 0;
}
