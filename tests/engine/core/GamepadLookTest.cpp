// The sticks' feel: the round dead zone with its rescale, and the look curve with its turn boost.

#include "engine/core/GamepadLook.h"
#include "engine/core/Input.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace fs {
namespace {

TEST(GamepadLook, DeadZoneIsRoundAndMotionStartsFromZeroAtItsEdge)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        Vec2 stick;
        float zone;
        Vec2 out;
    };
    const Case cases[] = {
        {{0.19f, 0}, 0.2f, {0, 0}},                 // inside
        {{0.2f, 0}, 0.2f, {0, 0}},                  // on the edge: still nothing
        {{0.6f, 0}, 0.2f, {0.5f, 0}},               // half way from the edge to the rim
        {{0, -1}, 0.2f, {0, -1}},                   // full deflection stays full
        {{0.8f, 0.6f}, 0.2f, {0.8f, 0.6f}},         // full on a diagonal: the direction kept
        {{0.48f, 0.36f}, 0.2f, {0.4f, 0.3f}},       // length 0.6 on a diagonal: half, same direction
        {{1, 1}, 0.2f, {0.70710678f, 0.70710678f}}, // a square pad's corner is not longer than 1
        {{0.3f, 0}, 0, {0.3f, 0}},                  // no zone: as it stands
        {{0.4f, 0}, 0.9f, {0, 0}},                  // a zone past the limit counts as the limit (0.5)
        {{0.75f, 0}, 0.9f, {0.5f, 0}},
        {{nan, 0.5f}, 0.2f, {0, 0}},
        {{0.6f, 0}, nan, {0.5f, 0}}, // a NaN zone is the default
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "stick " << c.stick.x << "," << c.stick.y << " zone " << c.zone);
        Vec2 out = StickDeadZone(c.stick, c.zone);
        EXPECT_NEAR(out.x, c.out.x, 1e-5f);
        EXPECT_NEAR(out.y, c.out.y, 1e-5f);
    }
    // Just past the edge the output is tiny: no jump.
    EXPECT_LT(glm::length(StickDeadZone({0.21f, 0}, 0.2f)), 0.02f);
    EXPECT_GT(glm::length(StickDeadZone({0.15f, 0.15f}, 0.2f)), 0);
}

TEST(GamepadLook, TurnFollowsTheCurveAndBoostsWhenHeldFarOver)
{
    GamepadOptions o;
    o.lookSpeed = 200;
    const float dt = 0.1f;
    // Each row: stick (after the dead zone) held for one frame of dt, degrees turned.
    struct Row
    {
        Vec2 stick;
        Vec2 degrees;
    };
    const Row fresh[] = {
        {{0, 0}, {0, 0}},         {{1, 0}, {20, 0}}, // full: lookSpeed x dt
        {{0.5f, 0}, {5, 0}},                         // half: a quarter of the speed
        {{0, -0.5f}, {0, -5}},                       // down looks down
        {{0.6f, 0.8f}, {12, 16}},                    // full on a diagonal: the same speed, shared out
        {{0.3f, 0.4f}, {3, 4}},                      // half on a diagonal
    };
    for (const Row& r : fresh) {
        SCOPED_TRACE(testing::Message() << "stick " << r.stick.x << "," << r.stick.y);
        GamepadLook look;
        Vec2 d = look.Step(r.stick, dt, o);
        EXPECT_NEAR(d.x, r.degrees.x, 1e-4f);
        EXPECT_NEAR(d.y, r.degrees.y, 1e-4f);
    }

    // Held at full: the turn grows to kTurnBoost times over kTurnBoostSeconds, then stays.
    GamepadLook look;
    const float boosts[] = {1, 1.15f, 1.3f, 1.45f, 1.6f, 1.75f, 1.75f, 1.75f};
    for (float boost : boosts)
        EXPECT_NEAR(look.Step({1, 0}, dt, o).x, 20 * boost, 1e-3f);
    EXPECT_NEAR(look.Step({0.5f, 0}, dt, o).x, 5, 1e-4f) << "easing off drops the boost at once";
    EXPECT_NEAR(look.Step({1, 0}, dt, o).x, 20, 1e-4f) << "and it builds again from the start";

    // Frame rate does not change the speed: ten short frames turn as far as one long one.
    GamepadLook a, b;
    float small = 0;
    for (int i = 0; i < 10; ++i)
        small += a.Step({0.5f, 0}, 0.01f, o).x;
    EXPECT_NEAR(small, b.Step({0.5f, 0}, 0.1f, o).x, 1e-4f);

    o.invertY = true;
    GamepadLook inverted;
    EXPECT_NEAR(inverted.Step({0, 0.5f}, dt, o).y, -5, 1e-4f);
    EXPECT_EQ(inverted.Step({1, 0}, -1, o), Vec2(0)) << "no time, no turn";
}

TEST(GamepadLook, OptionsOutOfRangeAreBroughtIntoIt)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const GamepadOptions defaults;
    struct Case
    {
        float deadZone, lookSpeed, wantZone, wantSpeed;
    };
    const Case cases[] = {
        {0.1f, 90, 0.1f, 90},
        {-1, 5, 0, GamepadOptions::kMinLookSpeed},
        {2, 1e9f, GamepadOptions::kMaxDeadZone, GamepadOptions::kMaxLookSpeed},
        {nan, nan, defaults.deadZone, defaults.lookSpeed},
    };
    for (const Case& c : cases) {
        GamepadOptions o;
        o.deadZone = c.deadZone;
        o.lookSpeed = c.lookSpeed;
        Input input;
        input.SetGamepadOptions(o);
        EXPECT_EQ(input.Gamepad().deadZone, c.wantZone);
        EXPECT_EQ(input.Gamepad().lookSpeed, c.wantSpeed);
    }
}

} // namespace
} // namespace fs
