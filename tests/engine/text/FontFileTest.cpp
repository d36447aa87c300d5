// Fonts from the content folder: paths stay inside it, bad files are refused, good ones draw.

#include "TextTestSupport.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

namespace stdfs = std::filesystem;

// Checks how the text system takes a font file given as a content folder and a path inside it. The
// fixture makes a temporary folder and a text system for each test; a test puts files there,
// passes the folder and a relative path to AddFontFile, and lays out text with the result. The
// folder must exist before Write runs, since opening a file creates no directories. The last test
// works without the fixture, on a system whose system fallback is turned off.
class FontFile : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The process id keeps test runs going at the same time out of each other's folders.
        content = stdfs::temp_directory_path() / ("fs_text_content_" + std::to_string(::getpid()));
        stdfs::create_directories(content / "fonts");
        std::string error;
        text = fs::TextSystem::Create({}, &error);
        ASSERT_TRUE(text) << error;
    }
    void TearDown() override { stdfs::remove_all(content); }

    void Write(const std::string& name, const std::string& bytes)
    {
        // The unnamed stream closes at the end of the statement, so the bytes are in the file
        // before AddFontFile opens it.
        std::ofstream(content / name, std::ios::binary) << bytes;
    }

    stdfs::path content;
    std::unique_ptr<fs::TextSystem> text;
};

TEST_F(FontFile, PathsOutsideTheContentFolderAndBadFilesAreRefused)
{
    Write("fonts/garbage.ttf", std::string(4096, 'x'));
    Write("fonts/empty.ttf", "");
    // The length is given because the bytes begin with a zero: without it the string would end
    // there and this would be a second empty file.
    Write("fonts/truncated.ttf", std::string("\x00\x01\x00\x00\x00\x0C", 6));
    // The link's own path lies inside the folder and only its target is outside, so looking at the
    // path text alone would not refuse it.
    stdfs::create_symlink("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", content / "fonts/outside.ttf");
    const char* cases[] = {
        "",
        "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
        "../fonts/x.ttf",
        "fonts/../../etc/passwd",
        "fonts/missing.ttf",
        "fonts/outside.ttf",
        "fonts/garbage.ttf",
        "fonts/empty.ttf",
        "fonts/truncated.ttf",
        "fonts",
    };
    for (const char* path : cases) {
        SCOPED_TRACE(path);
        std::string error;
        EXPECT_FALSE(text->AddFontFile(content.string(), path, &error));
        // Searching backwards from position 0 can match only at the very start, so the result is 0
        // just when the error begins with the prefix.
        EXPECT_EQ(error.rfind("text: ", 0), 0u) << error;
    }
    // The text system still works after all of that.
    EXPECT_FALSE(text->Layout("ok", {}).quads.empty());
}

TEST_F(FontFile, AFontFileDrawsAndIsEmboldenedByHand)
{
    stdfs::copy_file("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", content / "fonts/ui.ttf");
    std::string error;
    const auto font = text->AddFontFile(content.string(), "fonts/ui.ttf", &error);
    ASSERT_TRUE(font) << error;
    EXPECT_EQ(font->value, 1);
    fs::TextStyle style;
    style.font = *font;
    style.size = 24;
    const fs::TextLayout regular = text->Layout("Deutsch", style);
    style.bold = true;
    const fs::TextLayout bold = text->Layout("Deutsch", style);
    ASSERT_EQ(regular.glyphs.size(), bold.glyphs.size());
    EXPECT_EQ(regular.glyphs.front().face, bold.glyphs.front().face) << "no bold face of its own";
    // With the same face in both layouts, the extra width comes from the emboldening and not from
    // another font.
    EXPECT_GT(bold.size.x, regular.size.x);
    EXPECT_EQ(bold.missingGlyphs, 0);
    float regularInk = 0, boldInk = 0;
    // Ink here means the area of the glyph boxes, not the covered pixels.
    for (const auto& q : regular.quads)
        regularInk += (q.x1 - q.x0) * (q.y1 - q.y0);
    for (const auto& q : bold.quads)
        boldInk += (q.x1 - q.x0) * (q.y1 - q.y0);
    EXPECT_GT(boldInk, regularInk);

    // Characters the file lacks come from fallback faces.
    const fs::TextLayout thai = text->Layout("ภาษาไทย", style);
    EXPECT_EQ(thai.missingGlyphs, 0);
}

TEST(FontFallback, WithoutSystemFallbackMissingCharactersAreReported)
{
    fs::TextSystemOptions options;
    options.systemFallback = false;
    std::string error;
    auto text = fs::TextSystem::Create(options, &error);
    ASSERT_TRUE(text) << error;
    const fs::TextLayout layout = text->Layout("a日本", {});
    // Characters without a glyph are counted but keep their entry: one letter drawn and two
    // missing make three glyphs.
    EXPECT_EQ(layout.missingGlyphs, 2);
    EXPECT_EQ(layout.glyphs.size(), 3u);

    fs::TextStyle unknownFont;
    unknownFont.font = fs::FontId{42};
    EXPECT_EQ(text->Layout("a", unknownFont).glyphs.size(), 1u) << "an unknown font falls back to the first";
}

} // namespace
