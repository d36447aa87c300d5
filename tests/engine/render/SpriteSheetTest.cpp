// Sprites of many pictures share sheets (texture arrays, one per picture size) and draw with one
// call; each sprite still shows exactly its own picture as that picture changes or goes.

#include "GlTestContext.h"

namespace fs::render::test {
namespace {

class SpriteSheets : public GlTestContext
{
protected:
    // Unlit sprites in a row 8 m ahead, 1 m apart, each showing its own picture.
    std::vector<SpriteId> Row(const std::vector<TextureId>& pictures)
    {
        std::vector<SpriteId> row;
        for (std::size_t i = 0; i < pictures.size(); ++i) {
            Sprite s = MakeSprite(pictures[i], At(i), 0.8f);
            s.lit = false;
            row.push_back(renderer->CreateSprite(s));
        }
        return row;
    }
    static Vec3 At(std::size_t i) { return {float(i) - 3.5f, 0, 8}; }
    static std::array<int, 4> Colour(const Image& image, std::size_t i)
    {
        auto p = ProjectFromOrigin(At(i));
        return PixelAt(image, p[0], p[1]);
    }
    static std::array<int, 4> Opaque(int r, int g, int b) { return {r, g, b, 255}; }
};

TEST_F(SpriteSheets, EverySpriteShowsItsOwnPictureInOneDraw)
{
    // Eight pictures of one size: more than a new sheet first holds, so it grows on the way.
    const std::array<int, 3> colours[] = {{255, 0, 0},   {0, 255, 0},   {0, 0, 255},   {255, 255, 0},
                                          {0, 255, 255}, {255, 0, 255}, {128, 64, 32}, {255, 255, 255}};
    std::vector<TextureId> pictures;
    for (const auto& c : colours)
        pictures.push_back(Solid(std::uint8_t(c[0]), std::uint8_t(c[1]), std::uint8_t(c[2])));
    Row(pictures);
    Image image = Frame();
    EXPECT_EQ(renderer->Stats().spritesDrawn, 8);
    EXPECT_EQ(renderer->Stats().drawCalls, 1);
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(Colour(image, i), Opaque(colours[i][0], colours[i][1], colours[i][2]));
    }

    // Made later, while the sheet is drawn from: a ninth picture shows too, the others stay.
    std::vector<TextureId> more = pictures;
    more.push_back(Solid(10, 20, 30));
    Sprite late = MakeSprite(more.back(), {0, 1.2f, 8}, 0.8f);
    late.lit = false;
    renderer->CreateSprite(late);
    image = Frame();
    auto lateAt = ProjectFromOrigin({0, 1.2f, 8});
    EXPECT_EQ(PixelAt(image, lateAt[0], lateAt[1]), Opaque(10, 20, 30));
    EXPECT_EQ(Colour(image, 0), Opaque(255, 0, 0));
    EXPECT_EQ(renderer->Stats().drawCalls, 1);
}

TEST_F(SpriteSheets, PictureDrawnAgainOrDestroyedShowsSoOnItsSprites)
{
    TextureId red = Solid(255, 0, 0), green = Solid(0, 255, 0);
    Row({red, green});
    Frame();

    // New pixels in place: the sprite shows them from the next frame on.
    std::vector<std::uint8_t> blue(4 * 4 * 4);
    for (std::size_t i = 0; i < blue.size(); i += 4)
        blue[i + 2] = blue[i + 3] = 255;
    ASSERT_TRUE(renderer->UpdateTexture(green, 0, 0, 4, 4, blue));
    Image image = Frame();
    EXPECT_EQ(Colour(image, 1), Opaque(0, 0, 255));

    // A picture that is gone draws white, as any sprite without a picture; a picture made
    // afterwards (it may take the freed place in the sheet) does not show on the old sprite.
    renderer->DestroyTexture(red);
    TextureId yellow = Solid(255, 255, 0);
    Sprite other = MakeSprite(yellow, At(4), 0.8f);
    other.lit = false;
    renderer->CreateSprite(other);
    image = Frame();
    EXPECT_EQ(Colour(image, 0), Opaque(255, 255, 255));
    EXPECT_EQ(Colour(image, 4), Opaque(255, 255, 0));
    EXPECT_EQ(Colour(image, 1), Opaque(0, 0, 255));
}

TEST_F(SpriteSheets, PicturesFilteredByTheQualityLevelShowAtEveryLevel)
{
    // A picture filtered as the quality level says moves between sheets when the level changes
    // its filtering; far away and small, it is read from its smaller mipmaps at High.
    std::vector<std::uint8_t> pixels;
    for (int i = 0; i < 32 * 32; ++i)
        pixels.insert(pixels.end(), {200, 100, 50, 255});
    TextureId picture = renderer->CreateTexture(32, 32, pixels, {TextureFilter::FromQuality, false});
    TextureId plain = Solid(0, 255, 0);
    Sprite far = MakeSprite(picture, {0, 0, 40}, 1.5f);
    far.lit = false;
    renderer->CreateSprite(far);
    Row({plain});
    for (int level : {1, 3, 5, 1}) {
        SCOPED_TRACE(level);
        renderer->SetQualityLevel(level);
        RenderSettings full = renderer->Settings();
        full.renderScale = 1; // pixels where the test works them out
        renderer->SetSettings(full);
        Image image = Frame();
        EXPECT_EQ(renderer->Stats().spritesDrawn, 2);
        EXPECT_EQ(PixelAt(image, kWidth / 2, kHeight / 2), Opaque(200, 100, 50));
        EXPECT_EQ(Colour(image, 0), Opaque(0, 255, 0));
    }
}

TEST_F(SpriteSheets, SpriteTintedGlowingOrCutOtherwiseAndBackShowsEachLook)
{
    // Plain sprites (white, no glow, the usual cut-off) draw apart from the others; one sprite
    // going back and forth between the two, among plain ones of the same picture, shows each look.
    renderer->SetClearColour({0, 0, 0});
    TextureId grey = Solid(128, 128, 128, 160);
    std::vector<SpriteId> row = Row({grey, grey, grey});
    struct Look
    {
        const char* what;
        Vec4 colour;
        Vec3 emission;
        float cutoff;
        std::array<int, 4> seen;
    };
    const Look looks[] = {
        {"plain", {1, 1, 1, 1}, {0, 0, 0}, 0.5f, {128, 128, 128, 255}},
        {"tinted", {1, 0.5f, 0, 1}, {0, 0, 0}, 0.5f, {128, 64, 0, 255}},
        {"plain again", {1, 1, 1, 1}, {0, 0, 0}, 0.5f, {128, 128, 128, 255}},
        {"glowing", {1, 1, 1, 1}, {0, 0, 0.25f}, 0.5f, {128, 128, 192, 255}},
        {"cut out above its alpha", {1, 1, 1, 1}, {0, 0, 0}, 0.7f, {0, 0, 0, 255}},
        {"plain at the end", {1, 1, 1, 1}, {0, 0, 0}, 0.5f, {128, 128, 128, 255}},
    };
    for (const Look& look : looks) {
        SCOPED_TRACE(look.what);
        Sprite s = *renderer->GetSprite(row[1]);
        s.colour = look.colour;
        s.emissionColour = look.emission;
        s.alphaCutoff = look.cutoff;
        renderer->SetSprite(row[1], s);
        Image image = Frame();
        EXPECT_EQ(Colour(image, 1), look.seen);
        EXPECT_EQ(Colour(image, 0), Opaque(128, 128, 128));
        EXPECT_EQ(Colour(image, 2), Opaque(128, 128, 128));
        EXPECT_EQ(renderer->Stats().spritesDrawn, 3);
    }
}

} // namespace
} // namespace fs::render::test
