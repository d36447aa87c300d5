// Sprites and level chunks that cannot show are left out of the draw, and nothing that shows
// is: the picture stays what it was.

#include "GlTestContext.h"

namespace fs::render::test {
namespace {

class Culling : public GlTestContext
{
protected:
    Sprite Unlit(TextureId texture, Vec3 position, float metres = 1.0f)
    {
        Sprite s = MakeSprite(texture, position, metres);
        s.lit = false;
        return s;
    }
};

// Exactly 51, 102 and 153 of 255; kNearlyFog rounds to the same bytes but is another colour, so
// it turns the fog culling off without changing the picture.
const Vec3 kFogColour{0.2f, 0.4f, 0.6f};
const Vec3 kNearlyFog = kFogColour + Vec3(1e-4f);

TEST_F(Culling, SpritesThatCannotShowAreLeftOutAndThoseThatMightAreDrawn)
{
    // Camera at the origin looking along +z (60 degrees high, 128 x 72); fog from 5 to 20 m.
    struct Case
    {
        const char* what;
        Vec3 position;
        float metres;
        bool backgroundIsFog;
        bool drawn;
    };
    const Case cases[] = {
        {"in front", {0, 0, 6}, 1, true, true},
        {"behind the camera", {0, 0, -3}, 1, true, false},
        {"just behind the camera", {0, 0, -0.5f}, 0.6f, true, false},
        {"far off to the right", {40, 0, 10}, 1, true, false},
        {"straddling the left edge", {-10.2f, 0, 10}, 2, true, true},
        {"above the view", {0, 12, 10}, 1, true, false},
        {"past the far plane", {0, 0, 105}, 1, false, false},
        {"past the fog's end, fog-coloured background", {0, 0, 30}, 1, true, false},
        {"past the fog's end, other background", {0, 0, 30}, 1, false, true},
        {"just past the fog's end, within the margin", {0, 0, 21}, 1, true, true},
    };
    TextureId white = Solid(255, 255, 255);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        renderer->SetFog({true, kFogColour, 5, 20});
        renderer->SetClearColour(c.backgroundIsFog ? kFogColour : Vec3(0));
        SpriteId id = renderer->CreateSprite(Unlit(white, c.position, c.metres));
        Frame();
        EXPECT_EQ(renderer->Stats().spritesDrawn, c.drawn ? 1 : 0);
        EXPECT_EQ(renderer->Stats().spritesCulled, c.drawn ? 0 : 1);
        renderer->DestroySprite(id);
    }
}

TEST_F(Culling, SpriteAtTheEdgeOfTheViewStillShowsItsVisibleHalf)
{
    renderer->SetClearColour({0, 0, 1});
    // 10 m ahead the view is about 11.5 m to either side; a 2 m sprite centred 0.2 m past the
    // left edge shows its right part in the first columns.
    renderer->CreateSprite(Unlit(Solid(255, 255, 255), {-10.2f, 0, 10}, 2));
    Image image = Frame();
    EXPECT_EQ(PixelAt(image, 0, kHeight / 2), (std::array<int, 4>{255, 255, 255, 255}));
}

TEST_F(Culling, FogHidingASpriteFullyGivesTheSamePictureAsDrawingIt)
{
    // A wall far behind and a sprite past the fog's end in front of it: drawn or left out, every
    // pixel is the fog's colour.
    TextureId white = Solid(255, 255, 255);
    AddBox({0, 0, 60}, {20, 20, 0.2f}, white, false);
    renderer->CreateSprite(Unlit(white, {0, 0, 40}, 4));
    renderer->SetFog({true, kFogColour, 5, 20});
    renderer->SetClearColour(kNearlyFog); // no culling: the sprite and the wall are drawn in fog
    Image drawn = Frame();
    ASSERT_EQ(PixelAt(drawn, kWidth / 2, kHeight / 2), (std::array<int, 4>{51, 102, 153, 255}));
    ASSERT_EQ(renderer->Stats().spritesDrawn, 1);
    renderer->SetClearColour(kFogColour);
    Image culled = Frame();
    ASSERT_EQ(renderer->Stats().spritesCulled, 1);
    EXPECT_GT(renderer->Stats().rangesCulled, 0) << "the wall past the fog is left out too";
    EXPECT_EQ(drawn.rgba, culled.rgba);
}

TEST_F(Culling, SpritesLeavingAndComingBackIntoViewAreDrawnWithTheirOwnPictures)
{
    // Three sprites of one batch in a row; turning the camera leaves some out, then all return.
    renderer->SetClearColour({0, 0, 1});
    TextureId white = Solid(255, 255, 255);
    std::vector<SpriteId> ids;
    for (float x : {-3.0f, 0.0f, 3.0f})
        ids.push_back(renderer->CreateSprite(Unlit(white, {x, 0, 6})));
    Sprite middle = *renderer->GetSprite(ids[1]);
    middle.colour = {1, 0, 0, 1};
    renderer->SetSprite(ids[1], middle);

    auto look = [&](float yaw) {
        Camera camera = renderer->GetCamera();
        camera.rotation = FromEuler({0, yaw, 0});
        renderer->SetCamera(camera);
        return Frame();
    };
    const std::array<int, 4> red{255, 0, 0, 255}, white4{255, 255, 255, 255};
    Image ahead = look(0);
    EXPECT_EQ(renderer->Stats().spritesDrawn, 3);
    EXPECT_EQ(PixelAt(ahead, kWidth / 2, kHeight / 2), red);

    // Turned 90 degrees right: only the right-hand sprite could show, and it is out of view too.
    look(90);
    EXPECT_EQ(renderer->Stats().spritesDrawn, 0);
    // Turned a little left: the left one is at the centre, the right one out of view.
    Image left = look(-26.6f);
    EXPECT_EQ(renderer->Stats().spritesDrawn, 2);
    EXPECT_EQ(PixelAt(left, kWidth / 2, kHeight / 2), white4);
    // The right one moved into the view's middle while the camera looks right: it shows.
    Image right = look(26.6f);
    EXPECT_EQ(PixelAt(right, kWidth / 2, kHeight / 2), white4);

    renderer->DestroySprite(ids[0]); // the last sprite moves into its slot
    Image back = look(0);
    EXPECT_EQ(renderer->Stats().spritesDrawn, 2);
    EXPECT_EQ(PixelAt(back, kWidth / 2, kHeight / 2), red);
    auto rightAt = ProjectFromOrigin({3, 0, 6});
    EXPECT_EQ(PixelAt(back, rightAt[0], rightAt[1]), white4);
    auto leftAt = ProjectFromOrigin({-3, 0, 6});
    EXPECT_EQ(PixelAt(back, leftAt[0], leftAt[1]), (std::array<int, 4>{0, 0, 255, 255}));
}

} // namespace
} // namespace fs::render::test
