// The game's pixel font: whole cells at every size and scale, a bold one cell wider, every Latin
// letter the game's translations use drawn by it, and every other script by the fallbacks.

#include "engine/text/Text.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <memory>
#include <set>
#include <string>

namespace {

// Holds the pixel font to its grid of whole cells and checks which face draws which character. The
// fixture makes a text system, adds the font file and keeps its id in a style that the tests then
// vary in size and weight. Layout sizes, advances and atlas pixels are compared with numbers of
// cells, and glyph faces with the face learned in SetUp. Each test gets a new fixture, so a
// changed style does not reach the next one.
const std::string kContent = FLATSHOT_SOURCE_DIR "/content";
const char* const kPixelFont = "fonts/FlatshotPixel.ttf";
constexpr int kCellsToTheEm = 8;
// Height of a capital: with cells of 3 pixels it is 21 pixels high.
constexpr int kCapitalCells = 7;

class PixelFont : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::string error;
        text = fs::TextSystem::Create({}, &error);
        ASSERT_TRUE(text) << error;
        auto id = text->AddFontFile(kContent, kPixelFont, &error);
        ASSERT_TRUE(id) << error;
        style.font = *id;
        // Glyphs carry a face number, not the font id, so one letter is laid out to learn the
        // number that stands for this font.
        pixelFace = text->Layout("H", style).glyphs.at(0).face;
    }

    /// Height of the quad of the first glyph (a capital without accent).
    float CapitalHeight(const fs::TextLayout& layout)
    {
        // The box has to fit the ink without a margin for its height to be a whole number of
        // cells.
        return layout.quads.at(0).y1 - layout.quads.at(0).y0;
    }

    /// Every atlas pixel under the quads is fully on or fully off.
    bool Crisp(const fs::TextLayout& layout)
    {
        for (const fs::GlyphQuad& q : layout.quads) {
            // Adding a half before cutting off the fraction rounds to the nearest pixel, as the
            // coordinates are not negative.
            const fs::GlyphAtlasPage page = text->AtlasPage(q.page);
            const int x0 = static_cast<int>(q.u0 * page.width + 0.5f),
                      x1 = static_cast<int>(q.u1 * page.width + 0.5f);
            const int y0 = static_cast<int>(q.v0 * page.height + 0.5f),
                      y1 = static_cast<int>(q.v1 * page.height + 0.5f);
            for (int y = y0; y < y1; ++y)
                for (int x = x0; x < x1; ++x) {
                    const std::uint8_t a =
                        page.pixels[(static_cast<std::size_t>(y) * page.width + x) * page.bytesPerPixel +
                                    page.bytesPerPixel - 1];
                    // One partly covered pixel is enough to fail. A layout without quads passes,
                    // so callers check the glyphs by other means as well.
                    if (a != 0 && a != 255)
                        return false;
                }
        }
        return true;
    }

    std::unique_ptr<fs::TextSystem> text;
    fs::TextStyle style;
    int pixelFace = -1;
};

TEST_F(PixelFont, KeepsToWholeCellsAtEverySizeAndScale)
{
    struct Case
    {
        float size, scale;
        int cell; // pixels a cell
    };
    // A cell is size times scale over eight, rounded down but at least 1: 28 gives 3.5, so 3; 23
    // gives 2.875, so 2; 28 at 1.5 gives 5.25, so 5; 11 at a half gives 0.6875, so 1.
    const Case cases[] = {
        {28, 1, 3}, {28, 0.5f, 1}, {32, 1, 4},    {24, 1, 3}, {23, 1, 2},    {52, 1, 6},
        {14, 1, 1}, {14, 0.5f, 1}, {11, 0.5f, 1}, {2, 1, 1},  {28, 1.5f, 5}, {64, 2, 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("size " + std::to_string(c.size) + " at scale " + std::to_string(c.scale));
        style.size = c.size;
        fs::TextLayoutOptions options;
        options.scale = c.scale;
        for (bool bold : {false, true}) {
            style.bold = bold;
            // H comes first because CapitalHeight measures the first quad; the accent, the comma
            // and the j reach above and below the capitals.
            const fs::TextLayout layout = text->Layout("HÉ,ij 09", style, options);
            EXPECT_EQ(layout.missingGlyphs, 0);
            EXPECT_EQ(CapitalHeight(layout), kCapitalCells * c.cell);
            // At size 28 a cell is 3 pixels, so H advances 18 in regular and 21 in bold, while the
            // line stays 33 high in both.
            EXPECT_EQ(layout.glyphs.at(0).advance, (bold ? 7 : 6) * c.cell)
                << "five cells, a gap, and one for bold";
            EXPECT_EQ(layout.size.y, 11 * c.cell) << "nine cells above the baseline, two below";
            EXPECT_TRUE(Crisp(layout)) << "no half-covered pixels";
        }
    }
}

TEST_F(PixelFont, DigitsKeepOneWidthSoCountersDoNotShake)
{
    style.size = 24;
    const float width = text->Layout("0", style).size.x;
    for (const char* number : {"1", "7", "8", "4"})
        EXPECT_EQ(text->Layout(number, style).size.x, width) << number;
    EXPECT_LT(text->Layout("i", style).size.x, width) << "letters are as wide as their ink";
}

TEST_F(PixelFont, OtherFontsAreNotSnapped)
{
    fs::TextStyle plain; // the system's default family
    // In the pixel font 27 and 29 would both have cells of 3 pixels and so the same width; a font
    // that is not snapped must grow between them.
    plain.size = 27;
    const float at27 = text->Layout("HHHH", plain).size.x;
    plain.size = 29;
    EXPECT_GT(text->Layout("HHHH", plain).size.x, at27);
}

// The game's texts as players read them: the Latin-script translations entirely in the pixel
// font, every other script entirely in glyphs from the fallback fonts.
TEST_F(PixelFont, EveryTranslationDrawsAllItsGlyphs)
{
    std::ifstream in(kContent + "/localization/strings.json");
    ASSERT_TRUE(in);
    const nlohmann::json strings = nlohmann::json::parse(in);
    // These must be drawn wholly by the pixel font. English is not listed because its text comes
    // from a field of its own and is tested for by name below.
    const std::set<std::string> latin = {"German",     "French", "Spanish", "Italian",
                                         "Portuguese", "Polish", "Turkish"};
    int checked = 0;
    style.size = 24;
    for (const auto& entry : strings.at("wordList")) {
        std::vector<std::pair<std::string, std::string>> texts = {{"English", entry.at("englishText")}};
        for (const auto& [language, value] : entry.at("stringList").items())
            texts.emplace_back(language, value.get<std::string>());
        for (const auto& [language, value] : texts) {
            SCOPED_TRACE(language + ": " + value);
            const fs::TextLayout layout = text->Layout(value, style);
            EXPECT_EQ(layout.missingGlyphs, 0);
            // Other languages are done after the check for missing glyphs, so the face check and
            // the count below cover just English and the set above.
            if (language != "English" && !latin.count(language))
                continue;
            for (const fs::ShapedGlyph& g : layout.glyphs) {
                // The cluster is a byte offset into the UTF-8 text. For a letter of several bytes
                // this reads its first byte, which can never equal a space or a brace.
                const char c = value[g.cluster];
                if (c != ' ' && c != '{' && c != '}') { // placeholders are filled in before they show
                    EXPECT_EQ(g.face, pixelFace) << "at byte " << g.cluster;
                }
            }
            ++checked;
        }
    }
    // An empty word list would otherwise pass without a single text being checked.
    EXPECT_GT(checked, 0);
}

TEST_F(PixelFont, OtherScriptsFallBackPerCharacter)
{
    style.size = 24;
    for (const char* label :
         {"Новая игра 2", "ニューゲーム", "Νέο παιχνίδι", "لعبة جديدة", "新游戏", "เล่น"}) {
        SCOPED_TRACE(label);
        const fs::TextLayout layout = text->Layout(label, style);
        EXPECT_EQ(layout.missingGlyphs, 0);
        int drawn = 0;
        for (const fs::ShapedGlyph& g : layout.glyphs)
            if (g.quad >= 0) {
                ++drawn;
                EXPECT_NE(g.glyphId, 0u);
            }
        EXPECT_GT(drawn, 1);
    }
    // A mixed label: the Latin from the pixel font, the Cyrillic from a fallback.
    const fs::TextLayout mixed = text->Layout("HP: Уровень", style);
    // Both scripts run left to right, so the first glyph is the H and the last belongs to the
    // Cyrillic word.
    EXPECT_EQ(mixed.glyphs.front().face, pixelFace);
    EXPECT_NE(mixed.glyphs.back().face, pixelFace);
}

} // namespace
