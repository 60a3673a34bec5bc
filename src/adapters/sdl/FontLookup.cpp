// SPDX-License-Identifier: Apache-2.0
#include "adapters/sdl/FontLookup.h"

#include <fontconfig/fontconfig.h>

#include <memory>
#include <string_view>

#include "adapters/sdl/SdlRenderer.h"

namespace sc {
namespace {

// In order of preference: the faces the interface was designed with first.
constexpr std::string_view kFamilies[] = {"NanumSquareRound", "NanumGothic",
                                          "NanumBarunGothic", "NanumSquare",
                                          "Noto Sans CJK KR", "Noto Sans KR"};

struct PatternDeleter {
    void operator()(FcPattern* p) const { FcPatternDestroy(p); }
};
using Pattern = std::unique_ptr<FcPattern, PatternDeleter>;

struct ConfigDeleter {
    void operator()(FcConfig* c) const { FcConfigDestroy(c); }
};

struct LangSetDeleter {
    void operator()(FcLangSet* l) const { FcLangSetDestroy(l); }
};

// The file of the best face for `family` (any family when empty) at `weight`, if it covers Korean
// and, for a named family, is of that family (fontconfig otherwise falls back to another face).
std::string Match(FcConfig* config, std::string_view family, int weight) {
    Pattern pattern(FcPatternCreate());
    if (!pattern) return {};
    if (!family.empty())
        FcPatternAddString(pattern.get(), FC_FAMILY,
                           reinterpret_cast<const FcChar8*>(std::string(family).c_str()));
    FcPatternAddInteger(pattern.get(), FC_WEIGHT, weight);
    FcPatternAddBool(pattern.get(), FC_SCALABLE, FcTrue);
    std::unique_ptr<FcLangSet, LangSetDeleter> korean(FcLangSetCreate());
    FcLangSetAdd(korean.get(), reinterpret_cast<const FcChar8*>("ko"));
    FcPatternAddLangSet(pattern.get(), FC_LANG, korean.get());
    FcConfigSubstitute(config, pattern.get(), FcMatchPattern);
    FcDefaultSubstitute(pattern.get());

    FcResult result = FcResultNoMatch;
    Pattern match(FcFontMatch(config, pattern.get(), &result));
    if (!match || result != FcResultMatch) return {};
    FcLangSet* covers = nullptr;
    if (FcPatternGetLangSet(match.get(), FC_LANG, 0, &covers) != FcResultMatch ||
        FcLangSetHasLang(covers, reinterpret_cast<const FcChar8*>("ko")) == FcLangDifferentLang)
        return {};
    if (!family.empty()) {
        bool sameFamily = false;
        FcChar8* name = nullptr;
        for (int i = 0; FcPatternGetString(match.get(), FC_FAMILY, i, &name) == FcResultMatch; ++i)
            sameFamily = sameFamily || family == reinterpret_cast<const char*>(name);
        if (!sameFamily) return {};
    }
    FcChar8* file = nullptr;
    if (FcPatternGetString(match.get(), FC_FILE, 0, &file) != FcResultMatch) return {};
    return reinterpret_cast<const char*>(file);
}

}  // namespace

FontFiles FindCjkFonts() {
    FontFiles found;
    // Loaded once per process and freed at exit (FcInit's own configuration is never freed).
    static const std::unique_ptr<FcConfig, ConfigDeleter> loaded(FcInitLoadConfigAndFonts());
    FcConfig* config = loaded.get();
    if (!config) return found;
    for (const std::string_view family : kFamilies) {
        const std::string bold = Match(config, family, FC_WEIGHT_EXTRABOLD);
        const std::string regular = Match(config, family, FC_WEIGHT_REGULAR);
        if (!bold.empty() || !regular.empty()) {
            found.bold = bold;
            found.regular = regular;
            break;
        }
    }
    if (found.bold.empty() && found.regular.empty()) {
        found.bold = Match(config, "", FC_WEIGHT_EXTRABOLD);
        found.regular = Match(config, "", FC_WEIGHT_REGULAR);
    }
    return found;
}

}  // namespace sc
