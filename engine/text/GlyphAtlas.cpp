/*
 * Packs 8-bit glyph images into square pages, in rows called shelves, and remembers each under a
 * 64-bit key. Insert tries the pages in order, opens a new one while the limit allows, copies the
 * pixels in and widens the page's dirty rectangle, which TakeDirty hands over and clears. Space is
 * not freed glyph by glyph: once the pages are full only Reset makes room, and entries from before
 * it are void, which the raised epoch shows.
 */
#include "engine/text/GlyphAtlas.h"

#include <algorithm>
#include <cassert>
#include <cstring>

namespace fs::text {

namespace {
// One empty pixel between glyphs so that filtered sampling never picks up a neighbour.
constexpr int kPadding = 1;
} // namespace

GlyphAtlas::GlyphAtlas(GlyphAtlasFormat atlasFormat, int size, int pageLimit)
    : format(atlasFormat), pageSize(std::clamp(size, 64, 4096)), maxPages(std::clamp(pageLimit, 1, 16)),
      bytesPerPixel(atlasFormat == GlyphAtlasFormat::Rgba8 ? 4 : 1)
{}

// From the top: 15 bits face, 1 bit bold, 16 bits pixel size, 32 bits glyph. Face 2, bold, size
// 16, glyph 5 gives 0x0005001000000005. A larger value would spill into its neighbour's bits,
// hence the assert.
std::uint64_t GlyphAtlas::Key(int face, int pixelSize, std::uint32_t glyphId, bool syntheticBold)
{
    assert(face >= 0 && face < (1 << 15) && pixelSize >= 0 && pixelSize < (1 << 16) &&
           "text: glyph key out of range");
    return (static_cast<std::uint64_t>(face) << 49) | (static_cast<std::uint64_t>(syntheticBold) << 48) |
           (static_cast<std::uint64_t>(pixelSize) << 32) | glyphId;
}

// The pointer stays good while other glyphs are inserted, as the map does not move its elements,
// but not past Reset.
const GlyphAtlas::Entry* GlyphAtlas::Find(std::uint64_t key) const
{
    auto it = entries.find(key);
    return it == entries.end() ? nullptr : &it->second;
}

void GlyphAtlas::AddPage()
{
    PageData page;
    page.pixels.assign(static_cast<std::size_t>(pageSize) * pageSize * bytesPerPixel, 0);
    // Colour is white even where alpha is 0, so filtering at a glyph's edge mixes in no dark
    // fringe; Insert then writes alpha only.
    if (format == GlyphAtlasFormat::Rgba8)
        for (std::size_t i = 0; i < page.pixels.size(); i += 4)
            page.pixels[i] = page.pixels[i + 1] = page.pixels[i + 2] = 255;
    // A new page is uploaded whole.
    page.dirty = AtlasRect{0, 0, pageSize, pageSize};
    pages.push_back(std::move(page));
}

bool GlyphAtlas::Place(PageData& page, int width, int height, int& x, int& y)
{
    const int w = width + kPadding;
    const int h = height + kPadding;
    // Best fit among the shelves tall enough but not wastefully so.
    Shelf* best = nullptr;
    for (Shelf& shelf : page.shelves) {
        // A glyph 10 pixels high needs h = 11 and takes shelves 11 to 18 high; otherwise a new
        // shelf is opened if the page has room.
        if (shelf.height >= h && shelf.height <= h + h / 2 + 2 && shelf.nextX + w <= pageSize &&
            (!best || shelf.height < best->height))
            best = &shelf;
    }
    if (!best) {
        if (page.nextShelfY + h > pageSize || w > pageSize)
            return false;
        page.shelves.push_back(Shelf{page.nextShelfY, h, 0});
        page.nextShelfY += h;
        best = &page.shelves.back();
    }
    x = best->nextX;
    y = best->y;
    best->nextX += w;
    return true;
}

void GlyphAtlas::MarkDirty(PageData& page, AtlasRect rect)
{
    if (!page.dirty) {
        page.dirty = rect;
        return;
    }
    // Grows to the box around both: {0, 0, 10, 10} and {20, 5, 4, 4} give {0, 0, 24, 10}.
    AtlasRect& d = *page.dirty;
    const int x0 = std::min(d.x, rect.x), y0 = std::min(d.y, rect.y);
    const int x1 = std::max(d.x + d.width, rect.x + rect.width),
              y1 = std::max(d.y + d.height, rect.y + rect.height);
    d = AtlasRect{x0, y0, x1 - x0, y1 - y0};
}

std::optional<GlyphAtlas::Entry> GlyphAtlas::Insert(std::uint64_t key, int width, int height, int left,
                                                    int top, const std::uint8_t* coverage)
{
    Entry entry;
    entry.left = left;
    entry.top = top;
    if (width <= 0 || height <= 0) {
        entries[key] = entry;
        return entry;
    }
    // Checked before a page is added, because such a glyph would not fit even an empty one.
    if (width + kPadding > pageSize || height + kPadding > pageSize)
        return std::nullopt;
    int x = 0, y = 0;
    int pageIndex = -1;
    for (int i = 0; i < PageCount() && pageIndex < 0; ++i)
        if (Place(pages[i], width, height, x, y))
            pageIndex = i;
    if (pageIndex < 0) {
        if (PageCount() >= maxPages)
            return std::nullopt;
        AddPage();
        pageIndex = PageCount() - 1;
        if (!Place(pages[pageIndex], width, height, x, y))
            return std::nullopt;
    }
    // Taken only now because AddPage may move the pages in memory.
    PageData& page = pages[pageIndex];
    for (int row = 0; row < height; ++row) {
        const std::uint8_t* src = coverage + static_cast<std::size_t>(row) * width;
        std::uint8_t* dst =
            page.pixels.data() + (static_cast<std::size_t>(y + row) * pageSize + x) * bytesPerPixel;
        if (bytesPerPixel == 1) {
            std::memcpy(dst, src, static_cast<std::size_t>(width));
        } else {
            for (int col = 0; col < width; ++col)
                dst[col * 4 + 3] = src[col];
        }
    }
    MarkDirty(page, AtlasRect{x, y, width, height});
    entry.page = pageIndex;
    entry.x = x;
    entry.y = y;
    entry.width = width;
    entry.height = height;
    entries[key] = entry;
    return entry;
}

void GlyphAtlas::Reset()
{
    entries.clear();
    const int count = PageCount();
    pages.clear();
    // The page count stays the same, and each fresh page is dirty as a whole, so the next upload
    // replaces the old glyphs.
    for (int i = 0; i < count; ++i)
        AddPage();
    ++epoch;
}

GlyphAtlasPage GlyphAtlas::Page(int page) const
{
    if (page < 0 || page >= PageCount())
        return {};
    return GlyphAtlasPage{pages[page].pixels.data(), pageSize, pageSize, bytesPerPixel};
}

std::optional<AtlasRect> GlyphAtlas::TakeDirty(int page)
{
    if (page < 0 || page >= PageCount())
        return std::nullopt;
    auto dirty = pages[page].dirty;
    pages[page].dirty.reset();
    return dirty;
}

} // namespace fs::text
