/*
 * Finds the font file that fontconfig picks for the family "sans". The lookup parses the pattern,
 * applies configuration and default substitution, matches, and reads the file name. The result, or
 * the lack of one, is cached for the life of the process.
 */
#include "core/platform/font_files.h"

#include <fontconfig/fontconfig.h>

#include <memory>

namespace sorvane {
namespace {

struct PatternDeleter {
    void operator()(FcPattern* pattern) const { FcPatternDestroy(pattern); }
};
using Pattern = std::unique_ptr<FcPattern, PatternDeleter>;

std::optional<std::filesystem::path> matchSans()
{
    Pattern pattern(FcNameParse(reinterpret_cast<const FcChar8*>("sans")));
    // FcFontMatch expects the pattern to have gone through configuration and default substitution
    // first.
    if (!pattern || !FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern))
        return std::nullopt;
    FcDefaultSubstitute(pattern.get());
    FcResult result = FcResultNoMatch;
    Pattern match(FcFontMatch(nullptr, pattern.get(), &result));
    FcChar8* file = nullptr;
    if (!match || FcPatternGetString(match.get(), FC_FILE, 0, &file) != FcResultMatch || file == nullptr)
        return std::nullopt;
    // The path is copied before `match` is destroyed, because `file` points into that pattern.
    return std::filesystem::path(reinterpret_cast<const char*>(file));
}

} // namespace

std::optional<std::filesystem::path> sansFontFile()
{
    // Matching loads fontconfig's configuration and cache, which takes a while the first time.
    static const std::optional<std::filesystem::path> file = matchSans();
    return file;
}

} // namespace sorvane
