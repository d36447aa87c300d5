// Label markup: what is a tag, what is shown as it stands, and what reaches the glyphs.

#include "TextTestSupport.h"

#include <string>
#include <vector>

namespace {

using fs::testing::SharedText;
using fs::testing::TallestQuad;

// Checks label markup in two stages. The first two tests feed markup to the parser and compare the
// text and style of the spans it returns; the others lay marked-up labels out with the shared text
// system and inspect the resulting glyphs and quads. A span carries just what its tags set, and
// the label's own style fills in the rest during layout. Offsets used on a layout count bytes of
// the text after the tags are removed.
struct Span
{
    std::string text;
    // Zero means that no size tag applies, so the label's size is used.
    float size = 0;
    std::optional<fs::Vec4> color;
    bool bold = false;

    // The defaults let a table row name just what its tags change: {" / 40", 8} leaves the colour
    // empty and bold off.
    Span(std::string t, float s = 0, std::optional<fs::Vec4> c = {}, bool b = false)
        : text(std::move(t)), size(s), color(c), bold(b)
    {}
};

std::vector<Span> Spans(const fs::RichText& rich)
{
    std::vector<Span> spans;
    // begin and end are offsets into the stripped text with end exclusive, while substr wants a
    // length. "7<size=8> / 40" becomes "7 / 40" with the spans [0, 1) and [1, 6).
    for (const fs::RichTextSpan& s : rich.spans)
        spans.push_back(Span{rich.text.substr(s.begin, s.end - s.begin), s.size, s.color, s.bold});
    return spans;
}

const fs::Vec4 kRed{1, 0, 0, 1};
const fs::Vec4 kGreen{0, 1, 0, 1};

TEST(RichText, TagsStyleTheTextBetweenThem)
{
    struct Case
    {
        const char* markup;
        std::vector<Span> spans;
    };
    // Neighbouring text of equal style is expected as one span: in "<b><b>x</b>y</b>z" the first
    // closing tag still leaves one bold tag open, so x and y come back together as "xy". The alpha
    // 80 is hexadecimal for 128, hence 128 / 255.
    const Case cases[] = {
        {"7<size=8> / 40", {{"7"}, {" / 40", 8}}},
        {"a<size=8>b</size>c", {{"a"}, {"b", 8}, {"c"}}},
        {"<color=#ff0000>red</color>", {{"red", 0, kRed}}},
        {"<color=#00FF0080>half", {{"half", 0, fs::Vec4(0, 1, 0, 128 / 255.0f)}}},
        {"<b>bold</b> plain", {{"bold", 0, {}, true}, {" plain"}}},
        {"<B>x</B><COLOR=\"#00ff00\">y", {{"x", 0, {}, true}, {"y", 0, kGreen}}},
        {"<size=12.5>x", {{"x", 12.5f}}},
        // Nesting: a closing tag closes the latest open tag of its own kind only.
        {"<size=10>a<size=20>b</size>c</size>d", {{"a", 10}, {"b", 20}, {"c", 10}, {"d"}}},
        {"<size=8><color=#ff0000>x</size>y</color>z", {{"x", 8, kRed}, {"y", 0, kRed}, {"z"}}},
        {"<b><b>x</b>y</b>z", {{"xy", 0, {}, true}, {"z"}}},
        // Unclosed tags run to the end.
        {"<b><size=30>to the end", {{"to the end", 30, {}, true}}},
        {"<b></b>", {}},
        {"", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.markup);
        const std::vector<Span> spans = Spans(fs::ParseRichText(c.markup));
        // Stops on a mismatch, because the loop below uses one index for both lists.
        ASSERT_EQ(spans.size(), c.spans.size());
        for (std::size_t i = 0; i < spans.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(spans[i].text, c.spans[i].text);
            EXPECT_FLOAT_EQ(spans[i].size, c.spans[i].size);
            EXPECT_EQ(spans[i].color, c.spans[i].color);
            EXPECT_EQ(spans[i].bold, c.spans[i].bold);
        }
    }
}

TEST(RichText, UnknownAndMalformedTagsStayAsText)
{
    // Covers values that are empty, not numbers or out of range, closing tags with nothing to
    // close, stray spaces and tags cut off at the end.
    const char* cases[] = {
        "<size=>x",    "<size=abc>x",  "<size=0>x",    "<size=-4>x",       "<size=9999>x",
        "<size=1e3>x", "<color=#12>x", "<color=red>x", "<color=#gg0000>x", "<foo>x",
        "< b>x",       "<b=1>x",       "</b>x",        "</size>x",         "a<b",
        "a < b > c",   "<size=8 >x",   "<>x",          "<color=#ff0000",   "</color=#ff0000>x",
    };
    for (const char* markup : cases) {
        SCOPED_TRACE(markup);
        const fs::RichText rich = fs::ParseRichText(markup);
        EXPECT_EQ(rich.text, markup);
        ASSERT_EQ(rich.spans.size(), 1u);
        EXPECT_EQ(rich.spans[0].size, 0);
        EXPECT_FALSE(rich.spans[0].color);
        EXPECT_FALSE(rich.spans[0].bold);
    }
    // A good tag next to a bad one still works.
    const fs::RichText mixed = fs::ParseRichText("<foo><b>x");
    EXPECT_EQ(mixed.text, "<foo>x");
    // The unknown tag is kept as plain text in front, so the bold x is in the last span.
    EXPECT_TRUE(mixed.spans.back().bold);
}

TEST(RichText, TheLabelSizeAndMarkupSizeBothReachTheGlyphs)
{
    fs::TextStyle label;
    label.size = 40;
    const fs::TextLayout layout = SharedText().LayoutRich("7<size=8> / 40", label);
    const float seven = TallestQuad(layout, 0, 1);
    // The stripped text is "7 / 40", so the digits of 40 are bytes 4 and 5.
    const float forty = TallestQuad(layout, 4, 6);
    EXPECT_GT(seven, 20);
    EXPECT_GT(forty, 2);
    // The tolerance is wide because small glyphs are few pixels high: 30 / 6 is 5, but one more
    // pixel gives 30 / 7, about 4.3.
    EXPECT_NEAR(seven / forty, 40.0f / 8.0f, 1.5f);
    // Both sizes share one baseline.
    EXPECT_EQ(layout.glyphs.front().baseline, layout.glyphs.back().baseline);

    fs::TextLayoutOptions doubled;
    doubled.scale = 2;
    const fs::TextLayout scaled = SharedText().LayoutRich("7<size=8> / 40", label, doubled);
    EXPECT_NEAR(TallestQuad(scaled, 4, 6), 2 * forty, 2.0f);
}

TEST(RichText, ColourAndBoldReachTheGlyphs)
{
    fs::TextStyle label;
    label.color = fs::Vec4(0.5f, 0.5f, 0.5f, 1);
    const fs::TextLayout layout = SharedText().LayoutRich("<color=#ff0000>a</color>b<b>c</b>", label);
    // Three glyphs mean that the tags left "abc" with one glyph per letter, so the indices below
    // stand for a, b and c.
    ASSERT_EQ(layout.glyphs.size(), 3u);
    EXPECT_EQ(layout.quads[layout.glyphs[0].quad].color, kRed);
    // After the closing tag the colour returns to the label's grey, not to white.
    EXPECT_EQ(layout.quads[layout.glyphs[1].quad].color, label.color);
    EXPECT_NE(SharedText().FaceName(layout.glyphs[2].face).find("Bold"), std::string::npos);
    EXPECT_EQ(SharedText().FaceName(layout.glyphs[1].face).find("Bold"), std::string::npos);
}

TEST(RichText, AColourChangeInsideAnArabicWordKeepsItJoined)
{
    fs::TextStyle label;
    const fs::TextLayout plain = SharedText().Layout("عربى", label);
    // The colour changes after the first letter. Shaping the two spans separately would give that
    // letter its unjoined form, which has a different glyph id.
    const fs::TextLayout coloured = SharedText().LayoutRich("ع<color=#ff0000>ربى</color>", label);
    ASSERT_EQ(plain.glyphs.size(), coloured.glyphs.size());
    for (std::size_t i = 0; i < plain.glyphs.size(); ++i)
        EXPECT_EQ(plain.glyphs[i].glyphId, coloured.glyphs[i].glyphId);
}

} // namespace
