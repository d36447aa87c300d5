#pragma once
// Glyph images packed into square pages kept on the CPU, with a dirty rectangle per page for
// the renderer to upload. Glyphs are found again by a key (face, size, glyph, bold).

#include "engine/text/Text.h"

#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

namespace fs::text {

class GlyphAtlas
{
public:
    struct Entry
    {
        int page = 0;
        int x = 0, y = 0, width = 0, height = 0; ///< pixels in the page; 0 x 0 for glyphs with no pixels
        int left = 0, top = 0;                   ///< image offset from the pen position, pixels (top is up)
    };

    GlyphAtlas(GlyphAtlasFormat format, int pageSize, int maxPages);

    static std::uint64_t Key(int face, int pixelSize, std::uint32_t glyphId, bool syntheticBold);

    const Entry* Find(std::uint64_t key) const;
    /// Stores a `width` x `height` coverage image. None when every page is full.
    std::optional<Entry> Insert(std::uint64_t key, int width, int height, int left, int top,
                                const std::uint8_t* coverage);
    /// Forgets every glyph and clears every page; Epoch() grows by one.
    void Reset();

    int PageSize() const { return pageSize; }
    int PageCount() const { return static_cast<int>(pages.size()); }
    GlyphAtlasPage Page(int page) const;
    std::optional<AtlasRect> TakeDirty(int page);
    std::uint64_t Epoch() const { return epoch; }

private:
    struct Shelf
    {
        int y = 0, height = 0, nextX = 0;
    };
    struct PageData
    {
        std::vector<std::uint8_t> pixels;
        std::vector<Shelf> shelves;
        int nextShelfY = 0;
        std::optional<AtlasRect> dirty;
    };

    bool Place(PageData& page, int width, int height, int& x, int& y);
    void AddPage();
    void MarkDirty(PageData& page, AtlasRect rect);

    GlyphAtlasFormat format;
    int pageSize;
    int maxPages;
    int bytesPerPixel;
    std::vector<PageData> pages;
    std::unordered_map<std::uint64_t, Entry> entries;
    std::uint64_t epoch = 0;
};

} // namespace fs::text
