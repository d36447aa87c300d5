// The desktop's font catalogue: fontconfig's matches.
#if !defined(__EMSCRIPTEN__)

#include "engine/text/FontCatalogue.h"

#include <fontconfig/fontconfig.h>
#include <strings.h>

namespace fs::text {

namespace {

// A pattern can list several names for one family, such as translated ones, so each is compared,
// ignoring case, until the index runs past the last.
bool PatternHasFamily(FcPattern* pattern, const std::string& family)
{
    FcChar8* value = nullptr;
    for (int i = 0; FcPatternGetString(pattern, FC_FAMILY, i, &value) == FcResultMatch; ++i)
        if (value && strcasecmp(reinterpret_cast<const char*>(value), family.c_str()) == 0)
            return true;
    return false;
}

std::string FirstFamily(FcPattern* pattern)
{
    FcChar8* value = nullptr;
    if (FcPatternGetString(pattern, FC_FAMILY, 0, &value) == FcResultMatch && value)
        return reinterpret_cast<const char*>(value);
    return {};
}

// The strings belong to the pattern, so they are copied into the result, which outlives it.
// Without an index in the pattern, FontFile's 0 stands.
std::optional<FontFile> MatchFile(FcPattern* match)
{
    FcChar8* path = nullptr;
    if (!match || FcPatternGetString(match, FC_FILE, 0, &path) != FcResultMatch || !path)
        return std::nullopt;
    FontFile found;
    found.file = reinterpret_cast<const char*>(path);
    FcPatternGetInteger(match, FC_INDEX, 0, &found.index);
    found.family = FirstFamily(match);
    return found;
}

// Owns one pattern.
struct Pattern
{
    FcPattern* p = nullptr;
    explicit Pattern(FcPattern* pattern) : p(pattern) {}
    ~Pattern()
    {
        if (p)
            FcPatternDestroy(p);
    }
    Pattern(const Pattern&) = delete;
    Pattern& operator=(const Pattern&) = delete;
};

// Answers each question with a single fontconfig match, and owns the configuration it searches.
class FontconfigCatalogue final : public FontCatalogue
{
public:
    explicit FontconfigCatalogue(FcConfig* config) : fc(config) {}
    ~FontconfigCatalogue() override { FcConfigDestroy(fc); }

    std::optional<FontFile> Regular(std::string_view family) override
    {
        const std::string wanted(family);
        Pattern match(Match(wanted, FC_WEIGHT_REGULAR, nullptr));
        std::optional<FontFile> found = MatchFile(match.p);
        // fontconfig gives its nearest font even when the family is not installed. On a true match
        // the caller's spelling replaces the pattern's first name, so FontLibrary does not warn
        // about a family that is there under another of its names.
        if (found && PatternHasFamily(match.p, wanted))
            found->family = wanted;
        return found;
    }

    std::optional<FontFile> Bold(std::string_view family) override
    {
        const std::string wanted(family);
        Pattern match(Match(wanted, FC_WEIGHT_BOLD, nullptr));
        int weight = 0;
        // The nearest match may be another family, or this one in a lighter weight; both are
        // refused, so the caller emboldens instead. Demibold is the lightest weight that passes.
        if (!match.p || !PatternHasFamily(match.p, wanted) ||
            FcPatternGetInteger(match.p, FC_WEIGHT, 0, &weight) != FcResultMatch ||
            weight < FC_WEIGHT_DEMIBOLD)
            return std::nullopt;
        return MatchFile(match.p);
    }

    std::vector<FontFile> ForChar(char32_t cp) override
    {
        FcCharSet* charset = FcCharSetCreate();
        FcCharSetAddChar(charset, cp);
        Pattern match(Match("sans-serif", FC_WEIGHT_REGULAR, charset));
        // Match is done with the set once it returns, so it is freed here, ahead of the early
        // returns.
        FcCharSetDestroy(charset);
        FcCharSet* has = nullptr;
        // The character set only steers the match, so the winner may still lack `cp` and is
        // checked. `has` belongs to the match and is not freed.
        if (!match.p || FcPatternGetCharSet(match.p, FC_CHARSET, 0, &has) != FcResultMatch ||
            !FcCharSetHasChar(has, cp))
            return {};
        std::optional<FontFile> found = MatchFile(match.p);
        if (!found)
            return {};
        return {*found};
    }

private:
    // fontconfig's best match after the usual substitutions; the caller destroys it.
    FcPattern* Match(const std::string& family, int weight, FcCharSet* charset)
    {
        FcPattern* pattern = FcPatternCreate();
        if (charset)
            FcPatternAddCharSet(pattern, FC_CHARSET, charset);
        FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
        FcPatternAddInteger(pattern, FC_WEIGHT, weight);
        FcPatternAddInteger(pattern, FC_SLANT, FC_SLANT_ROMAN);
        // FcFontMatch expects both substitutions to have been made: the configuration's rules
        // first, then defaults for what is still unset.
        FcConfigSubstitute(fc, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult result = FcResultNoMatch;
        FcPattern* match = FcFontMatch(fc, pattern, &result);
        // The match is a pattern of its own, so the query can go.
        FcPatternDestroy(pattern);
        return match;
    }

    FcConfig* fc;
};

} // namespace

std::unique_ptr<FontCatalogue> FontCatalogue::Create(std::string* error)
{
    FcConfig* fc = FcInitLoadConfigAndFonts();
    if (!fc) {
        if (error)
            *error = "text: cannot load the fontconfig configuration";
        return nullptr;
    }
    // The catalogue takes over the configuration and destroys it with itself.
    return std::make_unique<FontconfigCatalogue>(fc);
}

} // namespace fs::text

#endif
