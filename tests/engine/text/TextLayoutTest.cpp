// Line layout: direction, line breaks, wrapping, alignment, bold, and text from outside.

#include "TextTestSupport.h"

#include <algorithm>
#include <string>

namespace {

using fs::testing::GlyphsAt;
using fs::testing::SharedText;

// Checks how strings become positioned glyphs: reading direction, line breaks, wrapping,
// alignment, bold faces, scaling and input that is malformed or too large. Most expectations
// compare one layout with another, such as a wrapped sentence with the width of its first three
// words, so they do not depend on the exact metrics of a font. Glyphs are found through their
// cluster, the byte offset of the character they draw, which is why the tests count bytes and not
// letters. The tests share one text system, except the cache test, which needs a hit counter that
// starts at zero.
fs::TextStyle Style(float size = 20, bool bold = false)
{
    fs::TextStyle style;
    style.size = size;
    style.bold = bold;
    return style;
}

// x of the glyph drawing the character at `byte` (the first one if several).
float XAt(const fs::TextLayout& layout, std::uint32_t byte)
{
    auto glyphs = GlyphsAt(layout, byte);
    EXPECT_FALSE(glyphs.empty()) << "no glyph for byte " << byte;
    // The check above reports a missing glyph but lets the test go on, so the empty list must not
    // reach front().
    return glyphs.empty() ? -1.0f : glyphs.front()->x;
}

TEST(TextLayout, ArabicAndHebrewRunRightToLeft)
{
    struct Case
    {
        const char* name;
        std::string text;
    };
    const Case cases[] = {{"Arabic", "عربى"}, {"Hebrew", "עברית"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::TextLayout layout = SharedText().Layout(c.text, Style());
        ASSERT_FALSE(layout.glyphs.empty());
        // Finds the rightmost glyph by position, without relying on the order in which the glyphs
        // are stored.
        const auto rightmost = std::max_element(layout.glyphs.begin(), layout.glyphs.end(),
                                                [](const auto& a, const auto& b) { return a.x < b.x; });
        EXPECT_EQ(rightmost->cluster, 0u) << "the first character in reading order is drawn rightmost";
        // Visual order runs against the reading order all the way.
        for (std::size_t i = 1; i < layout.glyphs.size(); ++i)
            EXPECT_LE(layout.glyphs[i].cluster, layout.glyphs[i - 1].cluster);
    }
}

TEST(TextLayout, ArabicLettersTakeTheirJoinedForms)
{
    // U+0639 alone is its isolated form; starting "عربى" it joins to the next letter.
    const fs::TextLayout alone = SharedText().Layout("ع", Style());
    const fs::TextLayout word = SharedText().Layout("عربى", Style());
    ASSERT_EQ(alone.glyphs.size(), 1u);
    auto first = GlyphsAt(word, 0);
    // Several glyphs for the first letter would make the comparison of single glyph ids below
    // meaningless.
    ASSERT_EQ(first.size(), 1u);
    EXPECT_NE(first.front()->glyphId, alone.glyphs.front().glyphId);
}

TEST(TextLayout, MixedDirectionsKeepEachRunInItsOwnOrder)
{
    // Left-to-right paragraph with Hebrew inside: "ab " then Hebrew reversed, then " cd".
    const std::string ltr = "ab עברית cd";
    const fs::TextLayout a = SharedText().Layout(ltr, Style());
    // "ab " takes three bytes, so the Hebrew letters start at bytes 3, 5, 7, 9 and 11, and the
    // last one is at 3 + 2 * 4 = 11.
    const std::uint32_t hebrewFirst = 3, hebrewLast = 3 + 2 * 4; // five two-byte letters
    EXPECT_LT(XAt(a, 0), XAt(a, 1));
    // The last Hebrew letter is the leftmost of its run, so it is the one that follows "ab ".
    EXPECT_LT(XAt(a, 1), XAt(a, hebrewLast));
    EXPECT_GT(XAt(a, hebrewFirst), XAt(a, hebrewLast));
    EXPECT_LT(XAt(a, hebrewFirst), XAt(a, static_cast<std::uint32_t>(ltr.find("cd"))));

    // A paragraph that starts in Hebrew reads right to left; the Latin word inside stays in order.
    const std::string rtl = "עברית ab";
    const fs::TextLayout b = SharedText().Layout(rtl, Style());
    // find returns a byte offset, which is what clusters are counted in: ten bytes of Hebrew and a
    // space put "ab" at 11.
    const auto latin = static_cast<std::uint32_t>(rtl.find("ab"));
    EXPECT_GT(XAt(b, 0), XAt(b, latin));
    EXPECT_LT(XAt(b, latin), XAt(b, latin + 1));
}

TEST(TextLayout, LineBreaksStackLinesAndCountEmptyOnes)
{
    fs::TextSystem& text = SharedText();
    const fs::TextLayout one = text.Layout("Ag", Style());
    const fs::TextLayout three = text.Layout("Ag\n\nAg", Style());
    EXPECT_EQ(one.lineCount, 1);
    EXPECT_EQ(three.lineCount, 3);
    EXPECT_FLOAT_EQ(three.size.y, 3 * one.size.y);
    // The widest line sets the width, so the empty line in the middle changes nothing.
    EXPECT_FLOAT_EQ(three.size.x, one.size.x);
    // In "Ag\n\nAg" the second A is byte 4, after two letters and two line breaks. It stands on
    // the third line, two line heights below the first.
    EXPECT_FLOAT_EQ(GlyphsAt(three, 4).front()->baseline - GlyphsAt(three, 0).front()->baseline,
                    2 * one.size.y);
    // A break at the very end opens one more line, though nothing is drawn on it.
    EXPECT_EQ(text.Layout("Ag\n", Style()).lineCount, 2);

    fs::TextLayoutOptions spaced;
    spaced.lineSpacing = 2;
    // Two lines at double spacing take the height of four plain ones; the tolerance leaves room
    // for rounding.
    EXPECT_NEAR(text.Layout("Ag\nAg", Style(), spaced).size.y, 4 * one.size.y, 1.0f);
}

TEST(TextLayout, WrappingBreaksAtSpacesAndKeepsLinesInsideTheWidth)
{
    fs::TextSystem& text = SharedText();
    const std::string sentence = "one two three four";
    const float full = text.Layout(sentence, Style()).size.x;
    fs::TextLayoutOptions wrap;
    // Measured from the text itself so that the first three words just fit, with two pixels to
    // spare, and "four" has to move down whatever the font.
    wrap.wrapWidth = text.Layout("one two three", Style()).size.x + 2;
    const fs::TextLayout layout = text.Layout(sentence, Style(), wrap);
    EXPECT_EQ(layout.lineCount, 2);
    EXPECT_LE(layout.size.x, wrap.wrapWidth);
    EXPECT_LT(layout.size.x, full);
    EXPECT_EQ(GlyphsAt(layout, 0).front()->line, 0);
    // Byte 4 is the start of "two".
    EXPECT_EQ(GlyphsAt(layout, 4).front()->line, 0);
    EXPECT_EQ(GlyphsAt(layout, static_cast<std::uint32_t>(sentence.find("three"))).front()->line, 0);
    const auto four = static_cast<std::uint32_t>(sentence.find("four"));
    EXPECT_EQ(GlyphsAt(layout, four).front()->line, 1);
    // The second line starts at the left edge, not after a leftover space.
    EXPECT_FLOAT_EQ(GlyphsAt(layout, four).front()->x, 0);
    // "four" starts at byte 14, so this looks up the space at byte 13. A glyph there would mean
    // that the space was carried to one of the lines.
    EXPECT_TRUE(GlyphsAt(layout, four - 1).empty()) << "the space at the break is not drawn";
}

TEST(TextLayout, WrappingCutsWordsAndIdeographsThatDoNotFit)
{
    fs::TextSystem& text = SharedText();
    struct Case
    {
        const char* name;
        std::string text;
        float width;
        int minLines;
    };
    // The line counts are lower bounds because the real number depends on the font's widths. In
    // the one-pixel box no letter fits, yet each must still get a line of its own, which also
    // shows that wrapping ends.
    const Case cases[] = {
        {"a word wider than the box", "Nederlands", 30, 3},
        {"Chinese without spaces", "中国语简体字繁體字", 70, 3},
        {"a box narrower than any letter", "abc", 1, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::TextLayoutOptions wrap;
        wrap.wrapWidth = c.width;
        const fs::TextLayout layout = text.Layout(c.text, Style(), wrap);
        EXPECT_GE(layout.lineCount, c.minLines);
        // Nothing is lost and every line holds something.
        EXPECT_EQ(layout.glyphs.size(), text.Layout(c.text, Style()).glyphs.size());
        // Counts glyphs per line to catch empty lines. at() throws for a line number outside
        // lineCount, so a wrong number cannot write past the vector.
        std::vector<int> perLine(layout.lineCount, 0);
        for (const fs::ShapedGlyph& g : layout.glyphs)
            ++perLine.at(g.line);
        for (int n : perLine)
            EXPECT_GT(n, 0);
    }
}

TEST(TextLayout, AlignmentPlacesLinesInsideTheBox)
{
    fs::TextSystem& text = SharedText();
    const float box = 300;
    const float width = text.Layout("Suomi", Style()).size.x;
    struct Case
    {
        fs::TextAlign align;
        float left;
    };
    // Expected left edges in the 300-pixel box: a word 60 wide would start at 0, 120 or 240.
    const Case cases[] = {{fs::TextAlign::Left, 0},
                          {fs::TextAlign::Center, (box - width) / 2},
                          {fs::TextAlign::Right, box - width}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.align));
        fs::TextLayoutOptions options;
        options.wrapWidth = box;
        options.align = c.align;
        const fs::TextLayout layout = text.Layout("Suomi", Style(), options);
        EXPECT_NEAR(layout.glyphs.front().x, c.left, 1.0f);
        for (const fs::GlyphQuad& q : layout.quads) {
            // The ink of a letter may reach slightly past its advance width, hence two pixels of
            // slack on both sides.
            EXPECT_GE(q.x0, c.left - 2);
            EXPECT_LE(q.x1, c.left + width + 2);
            EXPECT_EQ(q.x0, std::round(q.x0)) << "quads sit on whole pixels";
        }
    }
    // Without a box, shorter lines align against the widest one.
    fs::TextLayoutOptions centred;
    centred.align = fs::TextAlign::Center;
    const fs::TextLayout two = text.Layout("Suomi\nBahasa Indonesia", Style(), centred);
    const float wide = text.Layout("Bahasa Indonesia", Style()).size.x;
    // wrapWidth keeps its default here, so the shorter first line is centred within the width of
    // the second.
    EXPECT_NEAR(GlyphsAt(two, 0).front()->x, (wide - width) / 2, 1.0f);
}

TEST(TextLayout, BoldUsesTheFamilysBoldFace)
{
    fs::TextSystem& text = SharedText();
    const fs::TextLayout regular = text.Layout("Magyar nyelv", Style(20));
    const fs::TextLayout bold = text.Layout("Magyar nyelv", Style(20, true));
    // A glyph stores a face index, and the face's name tells whether the bold file was really
    // picked.
    EXPECT_NE(text.FaceName(bold.glyphs.front().face).find("Bold"), std::string::npos)
        << text.FaceName(bold.glyphs.front().face);
    EXPECT_GT(bold.size.x, regular.size.x);

    // A fallback face finds its own family's bold face too.
    const fs::TextLayout thaiBold = text.Layout("ภาษาไทย", Style(20, true));
    // Guards against choosing a bold face that has no Thai letters.
    EXPECT_EQ(thaiBold.missingGlyphs, 0);
    EXPECT_NE(text.FaceName(thaiBold.glyphs.front().face).find("Bold"), std::string::npos)
        << text.FaceName(thaiBold.glyphs.front().face);
}

TEST(TextLayout, SizesScaleTheGlyphs)
{
    fs::TextSystem& text = SharedText();
    const fs::TextLayout small = text.Layout("H", Style(16));
    const fs::TextLayout large = text.Layout("H", Style(32));
    fs::TextLayoutOptions doubled;
    doubled.scale = 2;
    const fs::TextLayout scaled = text.Layout("H", Style(16), doubled);
    const float h16 = small.quads.at(0).y1 - small.quads.at(0).y0;
    const float h32 = large.quads.at(0).y1 - large.quads.at(0).y0;
    // Heights are measured on pixel quads, so doubling the size need not double them exactly.
    EXPECT_NEAR(h32, 2 * h16, 2.0f);
    // Size 16 at scale 2 must give the same line height as size 32 at scale 1.
    EXPECT_FLOAT_EQ(scaled.size.y, large.size.y);
}

TEST(TextLayout, OutsideTextNeverBreaksLayout)
{
    fs::TextSystem& text = SharedText();
    struct Case
    {
        const char* name;
        std::string text;
        std::size_t glyphs;
    };
    // Each invalid byte counts as one replacement character: a, FF, C0, 80 and z make five glyphs,
    // and a with two bytes of an unfinished sequence makes three. In the control character row a,
    // the tab and b remain.
    const Case cases[] = {
        {"invalid UTF-8 shows replacement characters", std::string("a\xFF\xC0\x80z", 5), 5},
        {"a cut-off sequence at the end", std::string("a\xE4\xB8", 3), 3},
        {"control characters are dropped, tabs are spaces", "a\x01\r\tb", 3},
        {"only control characters", "\x02\x03", 0},
        {"empty", "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::TextLayout layout = text.Layout(c.text, Style());
        EXPECT_EQ(layout.glyphs.size(), c.glyphs);
        // Replacement characters must themselves be found in a font, otherwise they would be
        // counted as missing.
        EXPECT_EQ(layout.missingGlyphs, 0);
    }
    EXPECT_EQ(text.Layout("", Style()).size, fs::Vec2(0, 0));

    // Absurd options and sizes are brought into range.
    fs::TextLayoutOptions wild;
    // Ordered comparisons with NaN are false, so an ordinary range check can let it through. The
    // single line expected below shows that it does not upset wrapping.
    wild.wrapWidth = std::nanf("");
    wild.lineSpacing = -5;
    wild.scale = 1e9f;
    // Size and scale are both far too large, so limiting one of them alone would not keep the
    // product in range.
    const fs::TextLayout big = text.Layout("x", Style(1e6f), wild);
    EXPECT_EQ(big.lineCount, 1);
    // The bound is twice the largest pixel size because a line is usually somewhat higher than the
    // font size.
    EXPECT_LE(big.size.y, 2.0f * fs::kMaxFontPixelSize);

    const std::string huge(fs::kMaxTextBytes + 1000, 'i');
    // The letter takes one byte and one glyph, so the glyph count shows that the text is cut
    // exactly at the limit.
    EXPECT_EQ(text.Layout(huge, Style(8)).glyphs.size(), fs::kMaxTextBytes);
}

TEST(TextLayout, RepeatedTextComesFromTheCache)
{
    std::string error;
    // A system of its own, since the shared one may already have counted hits from other tests.
    auto text = fs::TextSystem::Create({}, &error);
    ASSERT_TRUE(text) << error;
    // The first layout fills the cache and the identical second one is the single hit.
    const fs::TextLayout first = text->Layout("Health 100", Style());
    const fs::TextLayout second = text->Layout("Health 100", Style());
    EXPECT_EQ(text->Stats().layoutCacheHits, 1u);
    EXPECT_EQ(second.glyphs.size(), first.glyphs.size());
    EXPECT_EQ(second.size, first.size);
    text->Layout("Health 100", Style(21));
    text->Layout("Health 99", Style());
    EXPECT_EQ(text->Stats().layoutCacheHits, 1u) << "another size or text is laid out anew";

    // With no capacity even a text that was cached before is laid out again, so the counter stays
    // at 1.
    text->SetLayoutCacheCapacity(0);
    text->Layout("Health 100", Style());
    EXPECT_EQ(text->Stats().layoutCacheHits, 1u);
}

} // namespace
