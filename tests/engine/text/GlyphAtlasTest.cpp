// The glyph atlas the renderer uploads: each glyph image made once, dirty rectangles, and a
// fresh start when the pages are full.

#include "TextTestSupport.h"

#include <cmath>
#include <string>

namespace {

// Watches when glyph images are made, which part of a page is reported for upload, and what
// happens as pages fill up. Each test builds its own text system through NewText, so its counters,
// pages and epoch start from nothing. The tests lay out text and then read the system's
// statistics, dirty rectangles or pages. Coverage follows a quad back to its page, which shows
// that the image it points to really holds ink.
std::unique_ptr<fs::TextSystem> NewText(fs::TextSystemOptions options = {})
{
    options.layoutCacheCapacity = 0; // every call lays out anew, so only the atlas can save work
    std::string error;
    auto text = fs::TextSystem::Create(options, &error);
    EXPECT_TRUE(text) << error;
    return text;
}

fs::TextStyle Style(float size)
{
    fs::TextStyle style;
    style.size = size;
    return style;
}

// Sum of coverage inside a quad's atlas rectangle.
long Coverage(const fs::TextSystem& text, const fs::GlyphQuad& q)
{
    const fs::GlyphAtlasPage page = text.AtlasPage(q.page);
    // Texture coordinates are fractions of the page; rounding to the nearest pixel keeps a tiny
    // float error from moving an edge by one.
    const int x0 = static_cast<int>(std::lround(q.u0 * page.width)),
              y0 = static_cast<int>(std::lround(q.v0 * page.height));
    const int x1 = static_cast<int>(std::lround(q.u1 * page.width)),
              y1 = static_cast<int>(std::lround(q.v1 * page.height));
    long sum = 0;
    // The last byte of a pixel holds the coverage: offset 3 with four bytes a pixel, offset 0 with
    // one, so the same sum serves both atlas formats.
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            sum += page.pixels[(static_cast<std::size_t>(y) * page.width + x) * page.bytesPerPixel +
                               page.bytesPerPixel - 1];
    return sum;
}

TEST(GlyphAtlas, TheSameGlyphIsRasterisedOnce)
{
    auto text = NewText();
    const fs::TextLayout first = text->Layout("aa", Style(20));
    // The counter runs over the life of the system, so the steps below expect totals: 1, still 1,
    // then 2, then 3.
    EXPECT_EQ(text->Stats().glyphsRasterized, 1u);
    ASSERT_EQ(first.quads.size(), 2u);
    EXPECT_EQ(first.quads[0].u0, first.quads[1].u0) << "both draw the one atlas image";
    EXPECT_GT(Coverage(*text, first.quads[0]), 0);

    text->Layout("a", Style(20));
    EXPECT_EQ(text->Stats().glyphsRasterized, 1u);
    text->Layout("a", Style(21));
    EXPECT_EQ(text->Stats().glyphsRasterized, 2u) << "another size is another image";
    fs::TextStyle bold = Style(20);
    bold.bold = true;
    text->Layout("a", bold);
    EXPECT_EQ(text->Stats().glyphsRasterized, 3u) << "bold is another image";
}

TEST(GlyphAtlas, DirtyRectanglesCoverNewGlyphsOnly)
{
    auto text = NewText();
    text->Layout("x", Style(20));
    ASSERT_EQ(text->AtlasPageCount(), 1);
    const auto firstUpload = text->TakeAtlasDirtyRect(0);
    ASSERT_TRUE(firstUpload);
    EXPECT_EQ(*firstUpload, (fs::AtlasRect{0, 0, 1024, 1024})) << "a new page is uploaded whole";
    // Taking the rectangle also clears it, so asking again at once gives nothing.
    EXPECT_FALSE(text->TakeAtlasDirtyRect(0));

    text->Layout("x", Style(20));
    EXPECT_FALSE(text->TakeAtlasDirtyRect(0)) << "nothing new, nothing to upload";

    // Everything earlier has been taken by now, so the next rectangle belongs to this glyph alone.
    const fs::TextLayout layout = text->Layout("W", Style(30));
    const auto dirty = text->TakeAtlasDirtyRect(0);
    ASSERT_TRUE(dirty);
    const fs::GlyphQuad& q = layout.quads.at(0);
    EXPECT_LE(dirty->x, q.u0 * 1024);
    EXPECT_LE(dirty->y, q.v0 * 1024);
    EXPECT_GE(dirty->x + dirty->width, q.u1 * 1024);
    EXPECT_GE(dirty->y + dirty->height, q.v1 * 1024);
    // A sixteenth of the page is 65536 pixels, as much as 256 by 256; a whole-page upload would
    // fail here.
    EXPECT_LT(dirty->width * dirty->height, 1024 * 1024 / 16);
    // Asking for a page that does not exist gives no rectangle.
    EXPECT_FALSE(text->TakeAtlasDirtyRect(7));
}

TEST(GlyphAtlas, AFullAtlasStartsOverAndTheNewTextStillDraws)
{
    fs::TextSystemOptions options;
    // One small page cannot hold all 26 letters at this size, so the loop below forces a fresh
    // start.
    options.atlasPageSize = 64;
    options.maxAtlasPages = 1;
    auto text = NewText(options);
    const fs::TextLayout before = text->Layout("AB", Style(24));
    EXPECT_EQ(before.atlasEpoch, 0u);
    fs::TextLayout after;
    for (char c = 'C'; c <= 'Z'; ++c)
        after = text->Layout(std::string(1, c) + "AB", Style(24));
    EXPECT_GT(text->AtlasEpoch(), 0u);
    // A layout carries the epoch its quads belong to; quads of an older epoch may point at places
    // that other glyphs have taken since.
    EXPECT_EQ(after.atlasEpoch, text->AtlasEpoch());
    EXPECT_EQ(text->AtlasPageCount(), 1);
    ASSERT_EQ(after.quads.size(), 3u);
    for (const fs::GlyphQuad& q : after.quads)
        EXPECT_GT(Coverage(*text, q), 0) << "every glyph of the latest text is in the atlas";
}

TEST(GlyphAtlas, MorePagesOpenWhenOneIsFull)
{
    fs::TextSystemOptions options;
    options.atlasPageSize = 128;
    options.maxAtlasPages = 4;
    auto text = NewText(options);
    const fs::TextLayout layout = text->Layout("ABCDEFGHIJKLMNOPQRSTUVWXYZ", Style(40));
    EXPECT_GT(text->AtlasPageCount(), 1);
    // The epoch stays at 0, so room came from new pages and not from starting over, and the quads
    // of this one layout may lie on different pages.
    EXPECT_EQ(text->AtlasEpoch(), 0u);
    for (const fs::GlyphQuad& q : layout.quads)
        EXPECT_GT(Coverage(*text, q), 0);
}

TEST(GlyphAtlas, AnAlphaAtlasHoldsOneBytePerPixel)
{
    fs::TextSystemOptions options;
    options.atlasFormat = fs::GlyphAtlasFormat::Alpha8;
    auto text = NewText(options);
    const fs::TextLayout layout = text->Layout("g", Style(20));
    EXPECT_EQ(text->AtlasPage(0).bytesPerPixel, 1);
    EXPECT_GT(Coverage(*text, layout.quads.at(0)), 0);
    // A page that does not exist comes back with null pixels, so a caller can test for it.
    EXPECT_EQ(text->AtlasPage(5).pixels, nullptr);
}

} // namespace
