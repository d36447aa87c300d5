// The browser build's font catalogue: the fonts that come with the game in one folder of the
// page's file system. A family's regular face is "<Family without spaces>.ttf" (or .otf), its bold
// face "<...>-Bold.ttf"; every file there is a fallback, "DejaVuSans" first.
#if defined(__EMSCRIPTEN__)

#include "engine/text/FontCatalogue.h"

#include <algorithm>
#include <filesystem>

namespace fs::text {

namespace {

// The page's package puts the fonts in /fonts; the build for node runs on the machine's own files
// and takes Debian's DejaVu fonts.
constexpr const char* kFontFolders[] = {"/fonts", "/usr/share/fonts/truetype/dejavu"};
constexpr const char* kDefaultFamily = "DejaVu Sans";

std::string Stem(std::string_view family)
{
    std::string stem;
    for (char c : family)
        if (c != ' ')
            stem += c;
    return stem;
}

class BundledCatalogue final : public FontCatalogue
{
public:
    explicit BundledCatalogue(std::vector<std::string> fontFiles) : files(std::move(fontFiles)) {}

    std::optional<FontFile> Regular(std::string_view family) override
    {
        if (auto found = Find(Stem(family), family))
            return found;
        return Find(Stem(kDefaultFamily), kDefaultFamily);
    }

    std::optional<FontFile> Bold(std::string_view family) override
    {
        return Find(Stem(family) + "-Bold", family);
    }

    std::vector<FontFile> ForChar(char32_t) override
    {
        std::vector<FontFile> all;
        for (const std::string& file : files)
            all.push_back({file, 0, std::filesystem::path(file).stem().string()});
        return all;
    }

private:
    std::optional<FontFile> Find(const std::string& stem, std::string_view family) const
    {
        for (const std::string& file : files)
            if (std::filesystem::path(file).stem() == stem)
                return FontFile{file, 0, std::string(family)};
        return std::nullopt;
    }

    std::vector<std::string> files; // the default family's regular face first, then by name
};

} // namespace

std::unique_ptr<FontCatalogue> FontCatalogue::Create(std::string* error)
{
    std::vector<std::string> files;
    std::string folder;
    for (const char* candidate : kFontFolders) {
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(candidate, ec)) {
            const std::string ext = entry.path().extension().string();
            if (ext == ".ttf" || ext == ".otf")
                files.push_back(entry.path().string());
        }
        if (!files.empty()) {
            folder = candidate;
            break;
        }
    }
    if (files.empty()) {
        if (error)
            *error = std::string("text: no fonts in ") + kFontFolders[0];
        return nullptr;
    }
    const std::string first = folder + "/" + Stem(kDefaultFamily) + ".ttf";
    std::sort(files.begin(), files.end(), [&](const std::string& a, const std::string& b) {
        if ((a == first) != (b == first))
            return a == first;
        return a < b;
    });
    return std::make_unique<BundledCatalogue>(std::move(files));
}

} // namespace fs::text

#endif
