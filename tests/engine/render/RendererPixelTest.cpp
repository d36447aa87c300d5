// What the player sees: tiny scenes rendered headless and checked pixel by pixel.

#include "GlTestContext.h"

namespace fs::render::test {
namespace {

// These tests talk to the renderer directly, with no engine, scene or components in between. They
// start without ambient light, so a lit surface that no lamp, sky light or glow reaches comes out
// black.
class RendererPixels : public GlTestContext
{
protected:
    // A wall across the view at z = 5, its camera side at z = 4.9.
    void AddWall(TextureId texture, bool lit = true) { AddBox({0, 0, 5}, {40, 20, 0.2f}, texture, lit); }
};

constexpr std::array<std::uint8_t, 4> kRed{255, 0, 0, 255};
constexpr std::array<std::uint8_t, 4> kGreen{0, 255, 0, 255};
// Differs from kBlack only in alpha. As a picture this one is cut out and lets the background
// through, while kBlack is an opaque surface, or a part of an emission map that does not glow.
constexpr std::array<std::uint8_t, 4> kClear{0, 0, 0, 0};
constexpr std::array<std::uint8_t, 4> kWhite{255, 255, 255, 255};
constexpr std::array<std::uint8_t, 4> kBlack{0, 0, 0, 255};

TEST_F(RendererPixels, LitWallIsBrighterNearThePointLightThanFarFromIt)
{
    AddWall(Solid(200, 200, 200));
    // Position, colour, intensity and range. The lamp hangs 0.9 in front of the wall's face at z =
    // 4.9.
    renderer->CreateLight({{-3, 0, 4}, {1, 1, 1}, 1.5f, 6});
    Image image = Frame();
    auto nearLight = ProjectFromOrigin({-3, 0, 4.9f});
    // This point is sqrt(49 + 0.81), about 7.06, from the lamp and so outside its range of 6,
    // which makes the contrast with the near point as large as it can be.
    auto farFromLight = ProjectFromOrigin({4, 0, 4.9f});
    EXPECT_GT(Brightness(image, nearLight[0], nearLight[1]), 100);
    EXPECT_GT(Brightness(image, nearLight[0], nearLight[1]),
              Brightness(image, farFromLight[0], farFromLight[1]) + 60);
    EXPECT_EQ(renderer->Stats().lightsUsed, 1);
}

// Repeats the near and far comparison at each level. Only the difference between the two points is
// checked, because the exact brightness may vary with the way a level computes light.
TEST_F(RendererPixels, WallIsLitAtEveryQualityLevel)
{
    AddWall(Solid(200, 200, 200));
    renderer->CreateLight({{-3, 0, 4}, {1, 1, 1}, 1.5f, 6});
    auto nearLight = ProjectFromOrigin({-3, 0, 4.9f});
    auto farFromLight = ProjectFromOrigin({4, 0, 4.9f});
    for (int level = 0; level < int(QualityLevels().size()); ++level) {
        SCOPED_TRACE(QualityLevels()[level].name);
        ASSERT_TRUE(renderer->SetQualityLevel(level));
        Image image = Frame();
        // A level may draw the world smaller, but the picture must always come back at full size,
        // or the projected points would fall in the wrong place.
        ASSERT_EQ(image.width, kWidth);
        EXPECT_GT(Brightness(image, nearLight[0], nearLight[1]),
                  Brightness(image, farFromLight[0], farFromLight[1]) + 60);
    }
}

TEST_F(RendererPixels, WallOutsideEveryLightsRangeStaysDarkWithoutAmbient)
{
    AddWall(Solid(200, 200, 200));
    // The lamp is almost 25 away from the wall's face and reaches 10, so however bright it is,
    // nothing may arrive.
    renderer->CreateLight({{0, 0, -20}, {1, 1, 1}, 5, 10});
    Image image = Frame();
    EXPECT_LT(Brightness(image, kWidth / 2, kHeight / 2), 3);
    renderer->SetAmbient(Vec3(0.5f));
    image = Frame();
    // Ambient light needs no lamp and has no range: 200 * 0.5 = 100.
    EXPECT_NEAR(Brightness(image, kWidth / 2, kHeight / 2), 100, 3);
}

TEST_F(RendererPixels, SkyLightKeepsAWallAwayFromEveryLampFromGoingBlack)
{
    // The wall faces the camera (its normal is horizontal): half of the sky's light, about.
    AddWall(Solid(200, 200, 200));
    // Again a lamp that cannot reach the wall, so whatever brightness there is must come from the
    // sky light.
    renderer->CreateLight({{0, 0, -20}, {1, 1, 1}, 5, 10});
    renderer->SetSkyLight(Vec3(0.5f));
    Image image = Frame();
    // Comes to 55: the wall's 200, times the sky's 0.5, times 0.55 as the share for a surface that
    // faces sideways.
    EXPECT_NEAR(Brightness(image, kWidth / 2, kHeight / 2), 200 * 0.5f * 0.55f, 4);
    renderer->SetSkyLight(Vec3(0));
    image = Frame();
    EXPECT_LT(Brightness(image, kWidth / 2, kHeight / 2), 3) << "no sky, no light";
}

TEST_F(RendererPixels, SpriteAppearsWhereItsObjectProjects)
{
    // Camera at the origin looking along +z: +x must land right of centre, +y above it.
    struct Case
    {
        Vec3 position;
        // The side of the picture on which the sprite must land. This is stated separately so that
        // the projection helper is tested too: if it were mirrored in the same way as the
        // renderer, the pixel checks alone would still pass.
        bool right, up;
    };
    const Case cases[] = {{{1.2f, 0.6f, 5}, true, true},
                          {{-1.2f, 0.6f, 5}, false, true},
                          {{1.2f, -0.6f, 5}, true, false},
                          {{-1.2f, -0.6f, 5}, false, false}};
    TextureId white = Solid(255, 255, 255);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "sprite at " << c.position.x << ", " << c.position.y);
        Sprite s = MakeSprite(white, c.position, 0.4f);
        s.lit = false;
        SpriteId id = renderer->CreateSprite(s);
        Image image = Frame();
        auto p = ProjectFromOrigin(c.position);
        EXPECT_EQ(PixelAt(image, p[0], p[1])[0], 255);
        EXPECT_EQ(p[0] > kWidth / 2, c.right);
        // Rows count from the top, so higher in the world means a smaller row number.
        EXPECT_EQ(p[1] < kHeight / 2, c.up);
        // Only there: the mirrored spot stays clear.
        EXPECT_EQ(PixelAt(image, kWidth - 1 - p[0], p[1])[0], 0);
        // Needed between cases: the second place is the mirror image of the first, so a sprite
        // left there would light the spot that has to stay clear.
        renderer->DestroySprite(id);
    }
}

TEST_F(RendererPixels, SpriteIsNotMirroredAndItsPivotSitsOnTheObject)
{
    // Left half red, right half green; pivot at the middle of the bottom edge.
    Sprite s = MakeSprite(Halves(kRed, kGreen), {0, 0, 4}, 1.0f);
    s.lit = false;
    // The pivot is the point of the picture that sits on the object, as a fraction from the bottom
    // left. With (0.5, 0) the sprite covers heights 0 to 1, and x from -0.5 to 0.5.
    s.pivot = {0.5f, 0};
    renderer->CreateSprite(s);
    Image image = Frame();
    auto left = ProjectFromOrigin({-0.25f, 0.5f, 4});
    auto right = ProjectFromOrigin({0.25f, 0.5f, 4});
    // Must be empty. Had the pivot been at the centre, the sprite would reach down to -0.5 and
    // cover this point.
    auto below = ProjectFromOrigin({0, -0.3f, 4});
    EXPECT_EQ(PixelAt(image, left[0], left[1]), (std::array<int, 4>{255, 0, 0, 255}));
    EXPECT_EQ(PixelAt(image, right[0], right[1]), (std::array<int, 4>{0, 255, 0, 255}));
    EXPECT_EQ(Brightness(image, below[0], below[1]), 0);
}

TEST_F(RendererPixels, CameraYawedRightSeesABillboardSquareAndUnmirrored)
{
    // A positive yaw of 90 degrees looks along +x, so the camera's right is -z. The sprite's
    // object is turned the same way, as a billboard turns it to face the camera.
    Quat yaw = FromEuler({0, 90, 0});
    Camera camera = renderer->GetCamera();
    camera.rotation = yaw;
    renderer->SetCamera(camera);
    Sprite s = MakeSprite(Halves(kRed, kGreen), {5, 0, -1.5f}, 1.0f);
    // Read from right to left: the sprite is turned about its own centre first and then moved. In
    // the other order the turn would swing its position around the origin as well.
    s.world = glm::translate(Mat4(1), Vec3(5, 0, -1.5f)) * glm::mat4_cast(yaw);
    s.lit = false;
    renderer->CreateSprite(s);
    Image image = Frame();
    // In camera terms the sprite is 1.5 m to the right at 5 m; its left half is nearer the centre.
    auto left = ProjectFromOrigin({1.25f, 0, 5});
    auto right = ProjectFromOrigin({1.75f, 0, 5});
    EXPECT_GT(left[0], kWidth / 2);
    EXPECT_EQ(PixelAt(image, left[0], left[1]), (std::array<int, 4>{255, 0, 0, 255}));
    EXPECT_EQ(PixelAt(image, right[0], right[1]), (std::array<int, 4>{0, 255, 0, 255}));
}

TEST_F(RendererPixels, AlphaCutOutLeavesTheBackgroundVisible)
{
    // A blue background tells a real hole from a black pixel that was drawn with its transparency
    // ignored.
    renderer->SetClearColour({0, 0, 1});
    Sprite s = MakeSprite(Halves(kClear, kWhite), {0, 0, 4}, 1.0f);
    s.lit = false;
    renderer->CreateSprite(s);
    Image image = Frame();
    auto hole = ProjectFromOrigin({-0.25f, 0, 4});
    auto solid = ProjectFromOrigin({0.25f, 0, 4});
    EXPECT_EQ(PixelAt(image, hole[0], hole[1]), (std::array<int, 4>{0, 0, 255, 255}));
    EXPECT_EQ(PixelAt(image, solid[0], solid[1]), (std::array<int, 4>{255, 255, 255, 255}));
}

TEST_F(RendererPixels, EmissionMapSpriteGlowsInTheDarkWhileAPlainOneStaysDark)
{
    renderer->SetClearColour({0, 0, 0.5f}); // so a dark sprite is told from the background
    TextureId grey = Solid(128, 128, 128);
    Sprite plain = MakeSprite(grey, {-1, 0, 4}, 0.8f);
    // Both sprites use the same grey and stay lit, with no light in the scene. Whatever the right
    // one shows can therefore only be its emission.
    Sprite glowing = MakeSprite(grey, {1, 0, 4}, 0.8f);
    glowing.emissionColour = {1, 0.5f, 0};
    // The map scales the emission colour point by point: white lets all of it through and black
    // none. The sprite spans x = 0.6 to 1.4, so the points at 0.8 and 1.2 lie in the glowing and
    // the dark half.
    glowing.emissionMap = Halves(kWhite, kBlack); // only the left half glows
    renderer->CreateSprite(plain);
    renderer->CreateSprite(glowing);
    Image image = Frame();
    auto plainAt = ProjectFromOrigin({-1, 0, 4});
    auto glowLeft = ProjectFromOrigin({0.8f, 0, 4});
    auto glowRight = ProjectFromOrigin({1.2f, 0, 4});
    // Black, not the 128 blue of the background: the unlit sprite is still drawn and covers what
    // is behind it.
    EXPECT_EQ(PixelAt(image, plainAt[0], plainAt[1]), (std::array<int, 4>{0, 0, 0, 255}));
    auto glow = PixelAt(image, glowLeft[0], glowLeft[1]);
    EXPECT_EQ(glow[0], 255);
    // Half emission in green: 255 * 0.5 = 127.5.
    EXPECT_NEAR(glow[1], 128, 2);
    EXPECT_EQ(glow[2], 0);
    EXPECT_EQ(PixelAt(image, glowRight[0], glowRight[1]), (std::array<int, 4>{0, 0, 0, 255}));
}

TEST_F(RendererPixels, EmissionColourWithoutAMapMakesTheWholeSpriteGlow)
{
    Sprite s = MakeSprite(Solid(128, 128, 128), {0, 0, 4}, 0.8f);
    s.emissionColour = {0, 1, 0};
    renderer->CreateSprite(s);
    Image image = Frame();
    // Full green although the picture is only half bright, so the glow is added on its own and is
    // not multiplied by the texture.
    EXPECT_EQ(PixelAt(image, kWidth / 2, kHeight / 2), (std::array<int, 4>{0, 255, 0, 255}));
}

TEST_F(RendererPixels, FogTintsFarWallsTowardsItsColourAndSparesNearOnes)
{
    TextureId white = Solid(255, 255, 255);
    // Its face is at z = 3.9, before the fog starts at 5, so it must keep its exact colour. The
    // far box's face at 39.9 lies between start and end and is tinted only in part.
    AddBox({-3, 0, 4}, {4, 8, 0.2f}, white, false);    // near, on the left
    AddBox({20, 0, 40}, {30, 40, 0.2f}, white, false); // far, on the right
    auto nearAt = ProjectFromOrigin({-2, 0, 3.9f});
    auto farAt = ProjectFromOrigin({12, 0, 39.9f});
    Image clear = Frame();
    // Makes sure the far point really hits the white box before the fog comes; otherwise a changed
    // pixel would prove nothing.
    ASSERT_EQ(PixelAt(clear, farAt[0], farAt[1]), (std::array<int, 4>{255, 255, 255, 255}));

    renderer->SetFog({true, {0.5f, 0, 0}, 5, 60});
    Image fogged = Frame();
    EXPECT_EQ(PixelAt(fogged, nearAt[0], nearAt[1]), (std::array<int, 4>{255, 255, 255, 255}));
    auto far = PixelAt(fogged, farAt[0], farAt[1]);
    EXPECT_LT(far[1], 200); // green and blue fade, red heads for 128
    EXPECT_LT(far[2], 200);
    EXPECT_GT(far[0], far[1]);

    RenderSettings noFog = renderer->Settings();
    // Turns fog off as a quality choice without touching the fog given to SetFog. The setting has
    // to win, and the far wall must be pure white again.
    noFog.fog = false;
    renderer->SetSettings(noFog);
    EXPECT_EQ(PixelAt(Frame(), farAt[0], farAt[1]), (std::array<int, 4>{255, 255, 255, 255}));
}

TEST_F(RendererPixels, HalfRenderScaleStillFillsTheScreenInTwoPixelBlocks)
{
    renderer->SetClearColour({0, 0, 1});
    AddWall(Solid(255, 255, 255), false);
    // The position and size are chosen off any round grid, so the sprite's edges are not lined up
    // with the two-pixel blocks beforehand.
    Sprite s = MakeSprite(Solid(255, 0, 0), {0.13f, 0.07f, 4.5f}, 0.37f);
    s.lit = false;
    renderer->CreateSprite(s);
    RenderSettings settings = renderer->Settings();
    settings.renderScale = 0.5f;
    renderer->SetSettings(settings);
    Image image = Frame();
    ASSERT_EQ(image.width, kWidth);
    ASSERT_EQ(image.height, kHeight);
    // If the enlarged picture did not reach all the way, a corner would show something other than
    // the white wall.
    for (auto [x, y] : {std::pair{0, 0}, {kWidth - 1, 0}, {0, kHeight - 1}, {kWidth - 1, kHeight - 1}})
        EXPECT_EQ(PixelAt(image, x, y), (std::array<int, 4>{255, 255, 255, 255})) << x << ", " << y;
    int redPixels = 0;
    for (int y = 0; y < kHeight; y += 2) {
        for (int x = 0; x < kWidth; x += 2) {
            auto p = PixelAt(image, x, y);
            // Only the sprite has no green, as the wall behind it is white and fills the view. The
            // count guards against passing on a picture of one colour, where all blocks are equal
            // anyway.
            redPixels += p[1] == 0;
            // At half scale each drawn texel covers 2 x 2 pixels, so the other three pixels of a
            // block must repeat the first exactly. A blending filter or a shifted grid would break
            // this.
            ASSERT_EQ(PixelAt(image, x + 1, y), p);
            ASSERT_EQ(PixelAt(image, x, y + 1), p);
            ASSERT_EQ(PixelAt(image, x + 1, y + 1), p);
        }
    }
    EXPECT_GT(redPixels, 0);
}

// For each scale the world is drawn twice: once directly into a small target as the reference, and
// once at full size with the lower render scale. Every pixel of the large picture is then looked
// up in the small one.
TEST_F(RendererPixels, WorldDrawnSmallerIsBroughtUpPixelForPixelAsTheNearestTexelOfThatPicture)
{
    // The same world drawn at full size into a target of the smaller size, upscaled here by
    // hand (the texel under each pixel's centre; one that falls within a hair of an edge
    // between two texels may take either), is what a lower render scale shows.
    renderer->SetClearColour({0, 0, 1});
    AddWall(Halves({255, 255, 255, 255}, {0, 128, 0, 255}), false);
    // Five sprites with red from 0 to 200 in steps of 50, at x from -1.3 to 1.14, so there are
    // many edges and colours on which a wrong texel would be noticed.
    for (int i = 0; i < 5; ++i) {
        Sprite s = MakeSprite(Solid(std::uint8_t(50 * i), 0, 255),
                              {-1.3f + 0.61f * float(i), 0.1f * float(i), 4}, 0.29f);
        s.lit = false;
        renderer->CreateSprite(s);
    }
    // Scales that keep the test window's shape exactly (the view's aspect is the target's).
    for (float scale : {0.25f, 0.5f, 0.625f, 0.75f}) {
        SCOPED_TRACE(scale);
        const int w = int(std::lround(kWidth * scale)), h = int(std::lround(kHeight * scale));
        RenderSettings settings = renderer->Settings();
        // Has to be set back for every scale, because the previous pass left its own scale in the
        // settings and the reference must be drawn one to one.
        settings.renderScale = 1;
        renderer->SetSettings(settings);
        renderer->Render(w, h);
        Image small = renderer->ReadPixels();
        ASSERT_EQ(small.width, w);
        settings.renderScale = scale;
        renderer->SetSettings(settings);
        Image image = Frame();
        // The texels a pixel may show along one side: the one under its centre, and its
        // neighbour when the centre falls within a hair of their edge.
        auto under = [](int pixel, int pixels, int texels) {
            // The 0.5 takes the pixel's centre. Pixel 3 of 8 over 4 texels gives 3.5 * 4 / 8 =
            // 1.75, so texel 1.
            double at = (pixel + 0.5) * texels / pixels;
            int texel = int(at);
            double fraction = at - texel;
            // When the centre lands on an edge, rounding on the graphics card may go either way.
            // Pixel 1 of 3 over 2 texels gives exactly 1.0, so texel 0 is accepted as well as 1.
            // The clamp keeps the neighbour inside the picture.
            int other = fraction < 1e-3 ? texel - 1 : fraction > 1 - 1e-3 ? texel + 1 : texel;
            return std::pair{texel, std::clamp(other, 0, texels - 1)};
        };
        int wrong = 0;
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                // Rows count from the top in both pictures; the world's texels from the bottom.
                auto [sx, sx2] = under(x, kWidth, w);
                // The row is counted from the bottom for the lookup, as the world's texels are,
                // and turned back with h - 1 - syUp to read the small picture, whose rows start at
                // the top.
                auto [syUp, syUp2] = under(kHeight - 1 - y, kHeight, h);
                bool fits = false;
                for (int tx : {sx, sx2})
                    for (int ty : {h - 1 - syUp, h - 1 - syUp2})
                        fits = fits || PixelAt(image, x, y) == PixelAt(small, tx, ty);
                // Counted and checked once at the end, so a failure gives one number for each
                // scale and not a message for every pixel.
                wrong += !fits;
            }
        }
        EXPECT_EQ(wrong, 0);
    }
}

TEST_F(RendererPixels, MeshInstanceOverridesChangeOnlyThatInstance)
{
    TextureId white = Solid(255, 255, 255);
    LevelBox box;
    box.size = {1, 1, 1};
    box.faceTextures.fill(white);
    MeshId mesh = renderer->CreateMesh(
        BuildBoxMesh(std::span(&box, 1), [&](TextureId t) { return renderer->TextureSize(t); }));
    Material material;
    material.lit = false;
    material.colour = {0, 0, 1, 1};
    MaterialId shared = renderer->CreateMaterial(material);
    // Mesh, material, no overrides, and the placement. The mesh is built around the origin, so the
    // instance's matrix alone decides where it appears.
    MeshInstance left{mesh, shared, {}, glm::translate(Mat4(1), Vec3(-1, 0, 5))};
    MeshInstance right = left;
    right.world = glm::translate(Mat4(1), Vec3(1, 0, 5));
    // An override replaces the material's colour for this instance. The left one shares the same
    // mesh and material and has to stay blue.
    right.overrides.colour = Vec4(1, 1, 0, 1);
    renderer->CreateMeshInstance(left);
    renderer->CreateMeshInstance(right);
    Image image = Frame();
    auto l = ProjectFromOrigin({-1, 0, 4.5f});
    auto r = ProjectFromOrigin({1, 0, 4.5f});
    EXPECT_EQ(PixelAt(image, l[0], l[1]), (std::array<int, 4>{0, 0, 255, 255}));
    EXPECT_EQ(PixelAt(image, r[0], r[1]), (std::array<int, 4>{255, 255, 0, 255}));
}

TEST_F(RendererPixels, MeshRangeWithItsOwnMaterialReplacesTheInstancesForThatRangeOnly)
{
    // Two quads side by side at z = 5 facing the camera; the right one's range has a material.
    MeshData data;
    for (float x0 : {-2.0f, 0.5f}) {
        // Indices count from the start of the whole mesh, so each quad adds the number of vertices
        // already there: 0, 1, 2, 0, 2, 3 for the first and 4, 5, 6, 4, 6, 7 for the second.
        auto base = static_cast<std::uint32_t>(data.vertices.size());
        // The corners run clockwise as the camera sees them, from the top left. The order matters,
        // because it decides which side counts as the front.
        for (Vec3 p : {Vec3(x0, 1, 5), Vec3(x0 + 1.5f, 1, 5), Vec3(x0 + 1.5f, -1, 5), Vec3(x0, -1, 5)})
            data.vertices.push_back({p, {0, 0, -1}, {0, 0}});
        data.indices.insert(data.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    }
    Material blue;
    blue.colour = {0, 0, 1, 1};
    blue.lit = false;
    Material red = blue;
    red.colour = {1, 0, 0, 1};
    // First index, number of indices, texture, and optionally a material. The first range names
    // none and so takes the blue of the instance; the second brings its own red.
    data.ranges = {{0, 6, {}}, {6, 6, {}, renderer->CreateMaterial(red)}};
    MeshInstance instance;
    instance.mesh = renderer->CreateMesh(data);
    // An invalid mesh would simply draw nothing, so the test stops here with a clear cause.
    ASSERT_TRUE(instance.mesh);
    instance.material = renderer->CreateMaterial(blue);
    renderer->CreateMeshInstance(instance);
    Image image = Frame();
    auto left = ProjectFromOrigin({-1.25f, 0, 5});
    auto right = ProjectFromOrigin({1.25f, 0, 5});
    EXPECT_EQ(PixelAt(image, left[0], left[1]), (std::array<int, 4>{0, 0, 255, 255}));
    EXPECT_EQ(PixelAt(image, right[0], right[1]), (std::array<int, 4>{255, 0, 0, 255}));
}

TEST_F(RendererPixels, MeshMaterialCutsOutAndGlowsThroughItsEmissionMap)
{
    // A wall whose texture is clear on its left half, glowing through an emission map on its
    // right half, in the dark.
    renderer->SetClearColour({0, 0, 1});
    LevelBox box;
    box.centre = {0, 0, 5};
    box.size = {8, 8, 0.2f};
    box.faceTextures.fill(Halves(kClear, {100, 100, 100, 255}));
    MeshData data = BuildBoxMesh(std::span(&box, 1), [&](TextureId t) { return renderer->TextureSize(t); });
    // Has to happen before CreateMesh takes the data. It maps x = -4 to 0 and x = 4 to 1, so the
    // clear half of the picture lies on the left; the points checked at x = -1 and 1 get 0.375 and
    // 0.625.
    for (Vertex& v : data.vertices)
        v.uv.x = (v.position.x + 4) / 8; // the picture once across the face seen from the camera
    Material material;
    // Pixels with an alpha below this are not drawn at all. The clear half has alpha 0 and leaves
    // a hole in which the blue background shows.
    material.alphaCutoff = 0.5f;
    material.emissionColour = {0, 1, 0};
    material.emissionMap = Halves(kBlack, kWhite);
    MeshInstance instance;
    instance.mesh = renderer->CreateMesh(data);
    instance.material = renderer->CreateMaterial(material);
    renderer->CreateMeshInstance(instance);
    Image image = Frame();
    auto hole = ProjectFromOrigin({-1, 0, 4.9f});
    auto glow = ProjectFromOrigin({1, 0, 4.9f});
    EXPECT_EQ(PixelAt(image, hole[0], hole[1]), (std::array<int, 4>{0, 0, 255, 255}));
    // The wall is lit but no light reaches it, so its grey of 100 adds nothing and only the pure
    // green of the emission remains.
    EXPECT_EQ(PixelAt(image, glow[0], glow[1]), (std::array<int, 4>{0, 255, 0, 255}));
}

TEST_F(RendererPixels, BoxFacesTowardsTheCameraAreDrawnAndTheFarSideIsCulled)
{
    // Standing inside a box only its inner (back) sides face us, so nothing shows; outside it does.
    TextureId white = Solid(255, 255, 255);
    AddBox({0, 0, 0}, {4, 4, 4}, white, false);
    EXPECT_EQ(Brightness(Frame(), kWidth / 2, kHeight / 2), 0);
    Camera camera = renderer->GetCamera();
    // Moves the camera out to z = -6, where it sees the box's near side at z = -2 from the front.
    // The box itself is unchanged, so only the side it is seen from makes the difference.
    camera.position = {0, 0, -6};
    renderer->SetCamera(camera);
    EXPECT_EQ(Brightness(Frame(), kWidth / 2, kHeight / 2), 255);
}

TEST_F(RendererPixels, DepthTestedDebugLineHidesBehindAWallWhileAnOnTopLineShows)
{
    // The wall is black and unlit, so any trace of red at the hidden point must come from the line
    // and cannot be a reflection of light.
    AddWall(Solid(0, 0, 0), false);
    renderer->DrawLine({-10, 1, 10}, {10, 1, 10}, {1, 0, 0, 1}, false);
    // The last argument puts a line on top of everything. Both lines lie at z = 10, well behind
    // the wall, so that argument is the only reason why one shows and the other does not.
    renderer->DrawLine({-10, -1, 10}, {10, -1, 10}, {0, 1, 0, 1}, true);
    Image image = Frame();
    auto hidden = ProjectFromOrigin({0, 1, 10});
    auto shown = ProjectFromOrigin({0, -1, 10});
    bool redSeen = false, greenSeen = false;
    // A line is thin and may be drawn a row away from its projected point, so the rows above and
    // below count too.
    for (int dy = -1; dy <= 1; ++dy) {
        redSeen |= PixelAt(image, hidden[0], hidden[1] + dy)[0] > 0;
        greenSeen |= PixelAt(image, shown[0], shown[1] + dy)[1] == 255;
    }
    EXPECT_FALSE(redSeen);
    EXPECT_TRUE(greenSeen);
    // Counts the lines handed in, including the one that the wall hides completely.
    EXPECT_EQ(renderer->Stats().debugLines, 2);
    // Lines last one frame.
    EXPECT_EQ(Brightness(Frame(), shown[0], shown[1]), 0);
}

TEST_F(RendererPixels, QuadsOfThe2DPassCoverTheWorldInSubmissionOrderInsideTheirScissor)
{
    AddWall(Solid(255, 255, 255), false);
    // Screen rectangle as x, y, width and height, picture area, no texture, colour, and no
    // scissor. It covers columns 10 to 49 and rows 10 to 29.
    renderer->DrawQuad2D({{10, 10, 40, 20}, {0, 0, 1, 1}, {}, {1, 0, 0, 1}, std::nullopt});
    // Would cover columns 30 to 69, but the scissor ends at column 50 and row 20, so only columns
    // 30 to 49 and rows 10 to 19 are drawn. The checks below pick one point in each resulting
    // area.
    renderer->DrawQuad2D({{30, 10, 40, 20}, {0, 0, 1, 1}, {}, {0, 1, 0, 1}, Rect{0, 0, 50, 20}});
    Image image = Frame();
    EXPECT_EQ(PixelAt(image, 15, 15), (std::array<int, 4>{255, 0, 0, 255}));     // first quad only
    EXPECT_EQ(PixelAt(image, 40, 15), (std::array<int, 4>{0, 255, 0, 255}));     // the later one wins
    EXPECT_EQ(PixelAt(image, 40, 25), (std::array<int, 4>{255, 0, 0, 255}));     // below its scissor
    EXPECT_EQ(PixelAt(image, 60, 15), (std::array<int, 4>{255, 255, 255, 255})); // right of it
    EXPECT_EQ(PixelAt(image, 10, 10), (std::array<int, 4>{255, 0, 0, 255}));     // top-left corner is ours
    EXPECT_EQ(PixelAt(image, 9, 9), (std::array<int, 4>{255, 255, 255, 255}));
}

TEST_F(RendererPixels, TexturedQuadShowsItsPictureTheRightWayUp)
{
    // Rows: top half red, bottom half green.
    std::vector<std::uint8_t> pixels;
    // The bytes are given from the top row down. Stretched over 40 pixels each texel is 10 high,
    // so row 5 of the screen shows the first texel row and row 35 the last.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            pixels.insert(pixels.end(),
                          {std::uint8_t(y < 2 ? 255 : 0), std::uint8_t(y < 2 ? 0 : 255), 0, 255});
    TextureId t = renderer->CreateTexture(4, 4, pixels, {TextureFilter::Nearest, false});
    renderer->DrawQuad2D({{0, 0, 40, 40}, {0, 0, 1, 1}, t, {1, 1, 1, 1}, std::nullopt});
    Image image = Frame();
    EXPECT_EQ(PixelAt(image, 20, 5), (std::array<int, 4>{255, 0, 0, 255}));
    EXPECT_EQ(PixelAt(image, 20, 35), (std::array<int, 4>{0, 255, 0, 255}));
}

TEST_F(RendererPixels, TextureSubRectangleUpdateShowsInTheNextFrame)
{
    TextureId t = Solid(0, 0, 0, 255, 8);
    std::vector<std::uint8_t> white(4 * 4 * 4, 255);
    ASSERT_TRUE(renderer->UpdateTexture(t, 4, 0, 4, 4, white));  // top-right quarter
    // Columns 5 to 8 would need a ninth column in a texture 8 wide. The whole update must be
    // refused and not cut to size.
    EXPECT_FALSE(renderer->UpdateTexture(t, 5, 0, 4, 4, white)); // would run past the edge
    // Each texel becomes 8 x 8 pixels, so the pixel at (48, 16) shows texel (6, 2) inside the
    // updated quarter, while (16, 16) and (48, 48) show texels (2, 2) and (6, 6) outside it.
    renderer->DrawQuad2D({{0, 0, 64, 64}, {0, 0, 1, 1}, t, {1, 1, 1, 1}, std::nullopt});
    Image image = Frame();
    EXPECT_EQ(Brightness(image, 48, 16), 255);
    EXPECT_EQ(Brightness(image, 16, 16), 0);
    EXPECT_EQ(Brightness(image, 48, 48), 0);
    // 256 bytes for creating the texture and 64 for the accepted update, 320 in all. The refused
    // update must add nothing.
    EXPECT_EQ(renderer->Stats().textureBytesUploaded, 8 * 8 * 4 + 4 * 4 * 4);
}

TEST_F(RendererPixels, FrameTimeGraphDrawsBarsColouredByFrameTime)
{
    // Four samples share a width of 40, so each bar is 10 pixels wide: column 5 is in the first
    // bar and column 25 in the third.
    const float samples[] = {10, 10, 45, 45};
    renderer->DrawFrameTimeGraph({0, 0, 40, 40}, samples, 50);
    Image image = Frame();
    // Row 38 is near the bottom of the graph, where even the short bars of the fast frames reach.
    auto fast = PixelAt(image, 5, 38);
    auto slow = PixelAt(image, 25, 38);
    EXPECT_GT(fast[1], 150);
    EXPECT_LT(fast[0], 100);
    EXPECT_GT(slow[0], 150);
    EXPECT_LT(slow[1], 100);
    EXPECT_GT(renderer->Stats().immediateBytesUploaded, 0);
}

TEST_F(RendererPixels, ScreenshotWrittenAsPngReadsBackTheSame)
{
    AddWall(Solid(90, 160, 30));
    // Full ambient light makes the wall show its texture's exact colour, which gives the last
    // check a known value to look for in the file.
    renderer->SetAmbient(Vec3(1));
    Image image = Frame();
    std::string path = testing::TempDir() + "render_screenshot.png";
    std::string error;
    ASSERT_TRUE(WritePngFile(path, image, &error)) << error;
    auto back = LoadPngFile(path, &error);
    // Stops the test before the result is used, since a failed load leaves nothing to look at.
    ASSERT_TRUE(back) << error;
    EXPECT_EQ(back->width, kWidth);
    EXPECT_EQ(back->height, kHeight);
    // Compares every byte, alpha included, so a swapped channel, a flipped row order or any loss
    // in the file would be found.
    EXPECT_EQ(back->rgba, image.rgba);
    EXPECT_EQ(PixelAt(*back, kWidth / 2, kHeight / 2), (std::array<int, 4>{90, 160, 30, 255}));
}

} // namespace
} // namespace fs::render::test
