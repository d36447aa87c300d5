// Every language's own name, as the language selector shows it, must come out in real glyphs.

#include "TextTestSupport.h"

#include <stb_image_write.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using fs::testing::SharedText;

// Puts the names of 42 languages through shaping and drawing. The first test guards the exact
// bytes of the table, the second lays out each name in regular and bold and asks for real glyphs,
// and the third draws them all into one grey picture and saves it. Compose stands in for the
// renderer there, copying atlas pixels to where the quads say. The tests take their text system
// from SharedText, so none of them counts on an empty atlas.
struct LanguageName
{
    // Equal to the entry's place in the table, which the first test relies on when it picks rows
    // 1, 30, 31 and 38.
    int number;
    const char* name;
    const char* displayName;
};

// As the game shows them. The Russian, Serbo-Croatian and Ukrainian names start with a Latin
// capital (P, C, Y) followed by Cyrillic; the Arabic name ends in U+0649.
const LanguageName kLanguages[] = {
    {0, "Afrikaans", "Afrikane"},
    {1, "Arabic", "عربى"},
    {2, "Basque", "Euskara"},
    {3, "Belarusian", "Беларуская"},
    {4, "Bulgarian", "български"},
    {5, "Catalan", "Català"},
    {6, "Chinese", "中国语"},
    {7, "Czech", "Český jazyk"},
    {8, "Danish", "Dansk"},
    {9, "Dutch", "Nederlands"},
    {10, "English", "English"},
    {11, "Estonian", "Eestlane"},
    {12, "Faroese", "Føroyskt"},
    {13, "Finnish", "Suomi"},
    {14, "French", "Français"},
    {15, "German", "Deutsch"},
    {16, "Greek", "Ελληνικά"},
    {17, "Hebrew", "עברית"},
    {18, "Hungarian", "Magyar nyelv"},
    {19, "Icelandic", "íslenska"},
    {20, "Indonesian", "Bahasa Indonesia"},
    {21, "Italian", "Italiano"},
    {22, "Japanese", "日本語"},
    {23, "Korean", "조선말"},
    {24, "Latvian", "Latviešu"},
    {25, "Lithuanian", "lietuvių kalba"},
    {26, "Norwegian", "Norsk"},
    {27, "Polish", "Polski"},
    {28, "Portuguese", "Português"},
    {29, "Romanian", "Limba română"},
    {30, "Russian", "Pусский язык"},
    {31, "SerboCroatian", "Cрпскохрватски"},
    {32, "Slovak", "Slovenčina"},
    {33, "Slovenian", "Slovenščina"},
    {34, "Spanish", "Español"},
    {35, "Swedish", "Svenska"},
    {36, "Thai", "ภาษาไทย"},
    {37, "Turkish", "Türkçe"},
    {38, "Ukrainian", "Yкраїнська мова"},
    {39, "Vietnamese", "Tiếng Việt"},
    {40, "ChineseSimplified", "中国语 简体字"},
    {41, "ChineseTraditional", "中国语 繁體字"},
};

TEST(LanguageNames, TheTableHoldsTheLatinCapitalsAndTheFinalAlefMaksura)
{
    // One byte is enough to tell the letters apart: Latin P is a single byte in UTF-8, while the
    // Cyrillic letter that looks the same takes two, so its first byte alone would not match.
    EXPECT_EQ(std::string(kLanguages[30].displayName).substr(0, 1), "P");
    EXPECT_EQ(std::string(kLanguages[31].displayName).substr(0, 1), "C");
    EXPECT_EQ(std::string(kLanguages[38].displayName).substr(0, 1), "Y");
    const std::string arabic = kLanguages[1].displayName;
    // The neighbouring letter U+064A would end in D9 8A, so a swap of the two fails here.
    EXPECT_EQ(arabic.substr(arabic.size() - 2), "\xD9\x89"); // U+0649
    // The picture test below counts to 42 by itself; a new language needs both places changed.
    EXPECT_EQ(std::size(kLanguages), 42u);
}

TEST(LanguageNames, EveryNameShapesWithRealGlyphsInRegularAndBold)
{
    fs::TextSystem& text = SharedText();
    for (bool bold : {false, true}) {
        for (const LanguageName& language : kLanguages) {
            SCOPED_TRACE(std::string(language.name) + (bold ? " bold" : ""));
            fs::TextStyle style;
            style.size = 24;
            style.bold = bold;
            const fs::TextLayout layout = text.Layout(language.displayName, style);
            // An empty layout would let the loop below pass without checking a glyph.
            ASSERT_FALSE(layout.glyphs.empty());
            EXPECT_EQ(layout.missingGlyphs, 0);
            // Glyph 0 is the font's box for a missing character, so this catches a hole glyph by
            // glyph and names its byte and face, where the count above gives only a total.
            for (const fs::ShapedGlyph& g : layout.glyphs)
                EXPECT_NE(g.glyphId, 0u) << "no font draws the character at byte " << g.cluster << " (face "
                                         << text.FaceName(g.face) << ")";
            EXPECT_FALSE(layout.quads.empty());
            // No width limit is set, so names with a space in them stay on one line too.
            EXPECT_EQ(layout.lineCount, 1);
        }
    }
}

// Draws the atlas images of `layout` at (x, y) into a grey image, the way a renderer would.
void Compose(const fs::TextSystem& text, const fs::TextLayout& layout, int x, int y,
             std::vector<std::uint8_t>& image, int width, int height)
{
    for (const fs::GlyphQuad& q : layout.quads) {
        const fs::GlyphAtlasPage page = text.AtlasPage(q.page);
        const int sx = static_cast<int>(std::lround(q.u0 * page.width));
        const int sy = static_cast<int>(std::lround(q.v0 * page.height));
        // The quad's size in pixels is also taken as the size of the atlas image, so pixels are
        // copied one to one; a scaled quad would read the wrong texels.
        const int w = static_cast<int>(q.x1 - q.x0), h = static_cast<int>(q.y1 - q.y0);
        for (int row = 0; row < h; ++row) {
            for (int col = 0; col < w; ++col) {
                const int dx = x + static_cast<int>(q.x0) + col, dy = y + static_cast<int>(q.y0) + row;
                // Glyphs may reach past the picture's edge; those pixels are dropped, as writing
                // them would land in another row or outside the buffer.
                if (dx < 0 || dy < 0 || dx >= width || dy >= height)
                    continue;
                const std::uint8_t* texel =
                    page.pixels +
                    (static_cast<std::size_t>(sy + row) * page.width + sx + col) * page.bytesPerPixel;
                const int coverage = texel[page.bytesPerPixel - 1];
                std::uint8_t& out = image[static_cast<std::size_t>(dy) * width + dx];
                // Moves the pixel towards white by its coverage: from 24, coverage 255 gives 255,
                // coverage 128 gives 24 + 115 = 139, and 0 leaves 24. Overlapping glyphs can only
                // brighten, and the value cannot pass 255.
                out = static_cast<std::uint8_t>(out + (255 - out) * coverage / 255);
            }
        }
    }
}

TEST(LanguageNames, AllNamesRenderIntoAPictureWithInkInEveryRow)
{
    fs::TextSystem& text = SharedText();
    // The 12 extra pixels are a margin of 6 above and below: the last row starts at 6 + 41 * 34 =
    // 1400 and ends at 1434 of 1440.
    const int rowHeight = 34, width = 760, height = rowHeight * 42 + 12;
    std::vector<std::uint8_t> image(static_cast<std::size_t>(width) * height, 24);
    for (int i = 0; i < 42; ++i) {
        const LanguageName& language = kLanguages[i];
        SCOPED_TRACE(language.name);
        fs::TextStyle label;
        label.size = 16;
        fs::TextStyle name;
        name.size = 24;
        fs::TextStyle bold = name;
        bold.bold = true;
        const int top = 6 + i * rowHeight;
        Compose(text, text.Layout(std::to_string(language.number) + " " + language.name, label), 10, top + 6,
                image, width, height);
        Compose(text, text.Layout(language.displayName, name), 250, top, image, width, height);
        Compose(text, text.Layout(language.displayName, bold), 500, top, image, width, height);
        // Counts pixels from x 250 on, where the two name columns lie, so the label at the left
        // does not pass for the name. On the background of 24 a pixel exceeds 128 from a coverage
        // of 116 up.
        int ink = 0;
        for (int y = top; y < top + rowHeight; ++y)
            for (int x = 250; x < width; ++x)
                ink += image[static_cast<std::size_t>(y) * width + x] > 128;
        EXPECT_GT(ink, 40);
    }
    // The checks above do not stop the test, so the picture is written even when a row fails and
    // can be looked at. The last argument is the bytes in a row, equal to the width at one byte a
    // pixel.
    const std::string path = std::string(FS_TEXT_TEST_OUTPUT_DIR) + "/languages.png";
    EXPECT_NE(stbi_write_png(path.c_str(), width, height, 1, image.data(), width), 0) << path;
}

} // namespace
