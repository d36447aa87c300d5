// PNG decoding and encoding, including hostile files (no OpenGL needed).

#include "engine/render/Renderer.h"

#include <gtest/gtest.h>

#include <random>

namespace fs::render {
namespace {

// The fixed seed gives the same pixels on every run, so a failure can be repeated.
Image Noise(int w, int h)
{
    std::mt19937 rng(7);
    Image image{w, h, std::vector<std::uint8_t>(std::size_t(w) * h * 4)};
    for (auto& b : image.rgba)
        b = static_cast<std::uint8_t>(rng());
    return image;
}

// A PNG signature and an IHDR chunk declaring the given size, with no pixel data.
std::vector<std::uint8_t> HeaderOnly(std::uint32_t w, std::uint32_t h)
{
    std::vector<std::uint8_t> b = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n',
                                   0,    0,   0,   13,  'I',  'H',  'D',  'R'};
    // PNG stores numbers with the high byte first: 100000 becomes 00 01 86 A0.
    for (std::uint32_t v : {w, h})
        for (int s = 24; s >= 0; s -= 8)
            b.push_back(static_cast<std::uint8_t>(v >> s));
    // The first five bytes complete the 13 that the chunk declares, after eight for the size. The
    // last four stand where the CRC belongs.
    b.insert(b.end(), {8, 6, 0, 0, 0, 0, 0, 0, 0}); // 8-bit RGBA, then a (wrong) CRC
    return b;
}

TEST(Png, EncodedImageDecodesToTheSamePixels)
{
    // The sides are odd and unequal, so swapped sides or padded rows would not go unnoticed.
    Image image = Noise(37, 19);
    std::vector<std::uint8_t> png = EncodePng(image);
    ASSERT_FALSE(png.empty());
    std::string error;
    auto back = DecodePng(png, &error);
    ASSERT_TRUE(back) << error;
    EXPECT_EQ(back->width, 37);
    EXPECT_EQ(back->height, 19);
    EXPECT_EQ(back->rgba, image.rgba);
}

TEST(Png, FileWrittenAndReadBackMatches)
{
    Image image = Noise(8, 8);
    std::string path = testing::TempDir() + "png_roundtrip.png";
    std::string error;
    ASSERT_TRUE(WritePngFile(path, image, &error)) << error;
    auto back = LoadPngFile(path, &error);
    ASSERT_TRUE(back) << error;
    EXPECT_EQ(back->rgba, image.rgba);
}

TEST(Png, MalformedOrAbsurdFilesAreRefusedWithAMessage)
{
    // Used twice below: cut in half as a truncated file, and whole but with a limit of 8, which
    // its 16 pixel sides exceed.
    std::vector<std::uint8_t> good = EncodePng(Noise(16, 16));
    struct Case
    {
        const char* what;
        std::vector<std::uint8_t> bytes;
        // The longest side the decoder may accept in this case.
        int maxSide;
    };
    const Case cases[] = {
        {"empty", {}, kMaxImageSide},
        {"not a PNG", {'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0}, kMaxImageSide},
        {"truncated", std::vector<std::uint8_t>(good.begin(), good.begin() + long(good.size() / 2)),
         kMaxImageSide},
        {"huge declared size", HeaderOnly(100000, 100000), kMaxImageSide},
        {"over the caller's limit", good, 8},
        {"zero size", HeaderOnly(0, 10), kMaxImageSide},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string error;
        EXPECT_FALSE(DecodePng(c.bytes, &error, c.maxSide));
        // Each refusal must carry a message that starts with this prefix, not merely return
        // nothing.
        EXPECT_EQ(error.rfind("render: ", 0), 0u) << error;
    }
}

TEST(Png, MissingFileAndInconsistentImagesAreRefused)
{
    std::string error;
    EXPECT_FALSE(LoadPngFile(testing::TempDir() + "no_such_file.png", &error));
    EXPECT_FALSE(error.empty());
    // A 4 x 4 image needs 64 bytes and this one has 10, so encoding must stop before it reads past
    // the end.
    Image bad{4, 4, std::vector<std::uint8_t>(10)};
    EXPECT_TRUE(EncodePng(bad).empty());
    // The file writer has to pass the encoder's refusal on as a failure.
    EXPECT_FALSE(WritePngFile(testing::TempDir() + "bad.png", bad, &error));
}

} // namespace
} // namespace fs::render
