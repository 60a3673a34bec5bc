// SPDX-License-Identifier: Apache-2.0
// The screen layout reader on arbitrary text: a base file and, after a NUL byte, a variant file
// of changes. Reading either fails with one LayoutError (naming the file), or the layout builds
// its nodes and templates without any other error.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/Log.h"
#include "engine/scene/Node.h"
#include "engine/scene/Runtime.h"
#include "fuzz/FuzzSupport.h"
#include "scenes/Layout.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = [] {
        sc::log::SetConsoleLevel(spdlog::level::off);
        return true;
    }();
    (void)quiet;
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const size_t split = input.find('\0');
    const std::string base(input.substr(0, split));
    const std::string variant(split == std::string_view::npos ? std::string_view()
                                                              : input.substr(split + 1));
    // No atlas is loaded: sprites are left empty, as when an atlas failed to load.
    sc::LayoutContext context{
        .atlas = [](std::string_view) -> const sc::SpriteAtlas* { return nullptr; }};
    std::shared_ptr<const sc::Layout> layout;
    try {
        layout = sc::Layout::Parse("deck.json", base, variant.empty() ? "" : "tablet/deck.json",
                                   variant, context);
    } catch (const sc::LayoutError& e) {
        if (std::string_view(e.what()).find("deck.json") == std::string_view::npos)
            sc::fuzz::Broken(std::string("an error that names no file: ") + e.what());
        return 0;
    }
    sc::Runtime runtime(sc::RuntimeOptions{});
    sc::Node& root = runtime.CreateRoot("canvas");
    root.AddCanvas();
    try {
        layout->Build(root);
    } catch (const std::exception& e) {
        sc::fuzz::Broken(std::string("a layout that reads does not build: ") + e.what());
    }
    return 0;
}
