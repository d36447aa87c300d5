#pragma once
// Where the font files are: fontconfig on the desktop, the fonts bundled with the game in the
// browser build (which has no fontconfig). FontLibrary asks this and loads what it names.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fs::text {

struct FontFile
{
    std::string file;   ///< path of the font file
    int index = 0;      ///< face within a collection file
    std::string family; ///< the family the file holds
};

class FontCatalogue
{
public:
    virtual ~FontCatalogue() = default;

    /// The regular face of `family`, or the nearest face there is when it is not installed
    /// (then `family` of the result differs); nothing when there is no font at all.
    virtual std::optional<FontFile> Regular(std::string_view family) = 0;
    /// A real bold face of exactly `family`; nothing when it has none.
    virtual std::optional<FontFile> Bold(std::string_view family) = 0;
    /// Faces that may draw `cp`, best first; the caller checks each face's character map.
    virtual std::vector<FontFile> ForChar(char32_t cp) = 0;

    /// The platform's catalogue; null, with `error` set, when it cannot be read.
    static std::unique_ptr<FontCatalogue> Create(std::string* error);
};

} // namespace fs::text
