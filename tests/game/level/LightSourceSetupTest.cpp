/*
 * Tests how LightSourceSetup passes its settings on to a lamp's light and sprite, and how a
 * pulsing light moves over time. The fixture builds one lamp with a known sprite and a shared
 * material and leaves it uncreated. Each test changes the settings it needs, then calls Create()
 * and steps frames, because the settings are taken up from there on. The sprite and material are
 * kept as shared pointers so that a test can tell by identity whether they were replaced or left
 * alone.
 */
#include "GameFixture.h"

#include "engine/core/GameObject.h"
#include "engine/render/RenderComponents.h"
#include "game/level/LightSourceSetup.h"

using namespace fs;
using namespace fs::test;

namespace {

class LightFixture : public GameFixture
{
protected:
    LightFixture()
    {
        GameObject* o = Make("Lamp");
        light = Add<Light>(o);
        sprite = Add<SpriteRenderer>(o);
        setup = Add<LightSourceSetup>(o);
        setup->lightSource = light;
        setup->spriteRenderer = sprite;
        authored = std::make_shared<Sprite>();
        sprite->sprite = authored;
        shared = std::make_shared<Material>();
        sprite->material = shared;
        setup->lightColor = Color{1, 0.5f, 0.25f, 1};
        setup->spriteColor = Color{0, 1, 0, 1};
        setup->lightIntensity = 2;
        setup->lightRange = 7;
    }
    Light* light = nullptr;
    SpriteRenderer* sprite = nullptr;
    LightSourceSetup* setup = nullptr;
    std::shared_ptr<Sprite> authored;
    std::shared_ptr<Material> shared;
};

TEST_F(LightFixture, SetsTheLightAndTheGlowOfItsOwnMaterialBeforeTheFirstFrame)
{
    Create();
    Step(1);
    EXPECT_EQ(light->color, (Color{1, 0.5f, 0.25f, 1}));
    EXPECT_FLOAT_EQ(light->intensity, 2);
    EXPECT_FLOAT_EQ(light->range, 7);
    ASSERT_TRUE(sprite->material);
    EXPECT_NE(sprite->material, shared) << "the fixture's own material";
    EXPECT_EQ(sprite->material->emissionColor, (Color{0, 1, 0, 1}));
    EXPECT_EQ(shared->emissionColor, Color::Black()) << "other fixtures keep theirs";
    // Without an emission picture the authored sprite stays and no map is set.
    EXPECT_EQ(sprite->sprite, authored);
    EXPECT_FALSE(sprite->material->emissionMap);
    Step(60);
    EXPECT_FLOAT_EQ(light->intensity, 2) << "a Static light stays as it was set";
}

TEST_F(LightFixture, AnEmissionPictureBecomesTheGlowMapAndTheWholeSpriteStandingOnItsBottomEdge)
{
    // Only the size of the picture is set, as that is what the new sprite is made from: the rect
    // covers all 16 x 48 pixels, and at 32 pixels per unit the sprite measures 0.5 x 1.5 units.
    // The pivot (0.5, 0) is the middle of the bottom edge.
    auto picture = std::make_shared<Texture>();
    picture->width = 16;
    picture->height = 48;
    setup->EmissionTexture = picture;
    Create();
    Step(1);
    EXPECT_EQ(sprite->material->emissionMap, picture);
    ASSERT_NE(sprite->sprite, authored);
    EXPECT_EQ(sprite->sprite->texture, picture);
    EXPECT_EQ(sprite->sprite->rect, Vec4(0, 0, 16, 48));
    EXPECT_EQ(sprite->sprite->pivot, Vec2(0.5f, 0));
    EXPECT_FLOAT_EQ(sprite->sprite->pixelsPerUnit, 32);
}

TEST_F(LightFixture, AWaveLightSwingsBetweenItsBoundsAtTheirDifferencePerSwingTime)
{
    // The rate is the distance between the bounds over the swing time: (3 - 1) / 2 = 1 per second,
    // or 0.02 in a frame of 0.02 s.
    setup->lightMode = LightMode::Wave;
    setup->lightIntensity = 2;
    setup->lightWaveMinIntensity = 1;
    setup->lightWaveMaxIntensity = 3;
    setup->lightWaveTime = 2;
    Create();
    Step(1, 0.02);
    EXPECT_NEAR(light->intensity, 2 - 0.02f, 1e-5f) << "starts at its intensity and falls first";
    std::vector<double> risesAt, fallsAt;
    float lowest = 10, highest = 0;
    bool rising = false;
    for (int i = 0; i < 500; ++i) { // ten seconds
        Step(1, 0.02);
        lowest = std::min(lowest, light->intensity);
        highest = std::max(highest, light->intensity);
        // `_endWave` is true while the light rises, so a change of the flag marks a turn. One
        // frame ran before the loop, so pass i is frame i + 2, which gives the time.
        if (setup->_endWave != rising)
            (setup->_endWave ? risesAt : fallsAt).push_back((i + 2) * 0.02);
        rising = setup->_endWave;
    }
    EXPECT_GE(lowest, 1 - 0.02f - 1e-4f) << "passes a bound by at most one step";
    EXPECT_LE(highest, 3 + 0.02f + 1e-4f);
    EXPECT_LT(lowest, 1);
    EXPECT_GT(highest, 3);
    // Down by 1 in one second, then swings of about two seconds (each turn passes its bound by up
    // to a step): turns near 1, 3, 5, 7 s.
    ASSERT_GE(risesAt.size(), 3u);
    ASSERT_GE(fallsAt.size(), 2u);
    // Falling from 2 to 1 takes one second and each full swing two more. Every turn can overshoot
    // by a step that must be made up on the way back, so the lateness adds up and the tolerance
    // grows from turn to turn.
    EXPECT_NEAR(risesAt[0], 1, 0.05);
    EXPECT_NEAR(fallsAt[0], 3, 0.07);
    EXPECT_NEAR(risesAt[1], 5, 0.15);
    EXPECT_NEAR(fallsAt[1], 7, 0.2);
}

TEST_F(LightFixture, AWaveLightStartingBelowItsMinimumTurnsToRisingOnItsFirstFrame)
{
    setup->lightMode = LightMode::Wave;
    // Below the minimum of 1 from the start: the first frame still falls, to 0.48, and only then
    // is the bound checked and the direction turned. The second frame rises back to 0.5.
    setup->lightIntensity = 0.5f;
    setup->lightWaveMinIntensity = 1;
    setup->lightWaveMaxIntensity = 3;
    setup->lightWaveTime = 2;
    Create();
    Step(1, 0.02);
    EXPECT_TRUE(setup->_endWave);
    Step(1, 0.02);
    EXPECT_NEAR(light->intensity, 0.5f, 1e-5f) << "down one step, then up one";
}

} // namespace
