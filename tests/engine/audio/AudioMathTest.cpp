// Distance fading and stereo panning.

#include "engine/audio/Audio.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// NaN compares false with everything, itself included, so results are checked with tests that a
// NaN fails.
const float kNaN = std::numeric_limits<float>::quiet_NaN();

// Both rolloffs must meet the same rules: full gain up to 2 m, silence from 20 m, and a strict
// fall between.
TEST(AudioMath, DistanceGainIsFullNearSilentFarAndFallsInBetween)
{
    for (fs::AudioRolloff rolloff : {fs::AudioRolloff::Linear, fs::AudioRolloff::Inverse}) {
        SCOPED_TRACE(static_cast<int>(rolloff));
        const fs::AudioFalloff falloff{2, 20, rolloff};
        EXPECT_EQ(fs::DistanceGain(0, falloff), 1);
        EXPECT_EQ(fs::DistanceGain(2, falloff), 1);
        EXPECT_EQ(fs::DistanceGain(20, falloff), 0);
        EXPECT_EQ(fs::DistanceGain(500, falloff), 0) << "beyond the far distance is silent";
        // Starting at full gain makes the first sample, at 2.5 m, already have to be quieter than
        // the near zone.
        float previous = 1;
        // Steps of 0.5 are exact in binary, so the last distance tried is 19.5 and the silent end
        // point is never reached.
        for (float d = 2.5f; d < 20; d += 0.5f) {
            const float gain = fs::DistanceGain(d, falloff);
            EXPECT_LT(gain, previous) << "farther is quieter, at " << d << " m";
            EXPECT_GT(gain, 0) << d;
            previous = gain;
        }
        // Continuous at both ends: no jump when a sound crosses the near or far distance.
        EXPECT_NEAR(fs::DistanceGain(2.001f, falloff), 1, 1e-2);
        EXPECT_NEAR(fs::DistanceGain(19.99f, falloff), 0, 1e-2);
    }
}

// Separates the two curves, which the shared rules above cannot tell apart.
TEST(AudioMath, TheTwoRolloffsHaveTheirShapes)
{
    const fs::AudioFalloff linear{1, 11, fs::AudioRolloff::Linear};
    const fs::AudioFalloff inverse{1, 11, fs::AudioRolloff::Inverse};
    // Halfway between 1 and 11: (11 - 6) / (11 - 1) = 0.5.
    EXPECT_NEAR(fs::DistanceGain(6, linear), 0.5f, 1e-5);
    // Inverse falls fast close in and slowly far out.
    EXPECT_LT(fs::DistanceGain(2, inverse), fs::DistanceGain(2, linear));
    // A plain near/distance ratio gives 1/2 at 2 m; the band around it leaves room for a curve
    // that still has to reach 0 at 11 m. Linear gives 0.9 there.
    EXPECT_LT(fs::DistanceGain(2, inverse), 0.6f);
    EXPECT_GT(fs::DistanceGain(2, inverse), 0.4f);
}

// Falloffs with a zero, negative, equal, reversed, NaN or infinite distance must still give a gain
// from 0 to 1, whatever distance is asked for.
TEST(AudioMath, BadFalloffValuesStayInRange)
{
    const fs::AudioFalloff cases[] = {
        {0, 10, fs::AudioRolloff::Inverse},
        {-1, 10, fs::AudioRolloff::Linear},
        {5, 5, fs::AudioRolloff::Linear},
        {5, 1, fs::AudioRolloff::Inverse},
        {kNaN, kNaN, fs::AudioRolloff::Linear},
        {1, std::numeric_limits<float>::infinity(), fs::AudioRolloff::Inverse},
    };
    for (const fs::AudioFalloff& falloff : cases) {
        SCOPED_TRACE(testing::Message() << falloff.minDistance << " " << falloff.maxDistance);
        for (float d : {0.0f, 0.5f, 3.0f, 100.0f, kNaN, -4.0f}) {
            const float gain = fs::DistanceGain(d, falloff);
            // Written as two comparisons that must hold, so a NaN gain fails too.
            EXPECT_TRUE(gain >= 0 && gain <= 1) << d << " gives " << gain;
        }
    }
    // An unknown distance is silent, not full volume.
    EXPECT_EQ(fs::DistanceGain(kNaN, {}), 0);
}

// Pan runs from -1 at the left to 1 at the right and follows the direction to the source, not its
// distance.
TEST(AudioMath, PanFollowsTheListenersRight)
{
    struct Case
    {
        const char* name;
        fs::Vec3 listener;
        fs::Vec3 eulerDegrees;
        fs::Vec3 source;
        float pan;
    };
    // For a source at (5, 0, 5) the direction's rightward part is 5 / sqrt(50), about 0.707, which
    // is sqrt(0.5). A source at the listener has no direction and must give 0 rather than NaN.
    const Case cases[] = {
        {"to the right (+x) of a listener looking along +z", {0, 0, 0}, {0, 0, 0}, {5, 0, 0}, 1},
        {"to the left", {0, 0, 0}, {0, 0, 0}, {-5, 0, 0}, -1},
        {"straight ahead", {0, 0, 0}, {0, 0, 0}, {0, 0, 5}, 0},
        {"straight behind", {0, 0, 0}, {0, 0, 0}, {0, 0, -5}, 0},
        {"ahead and to the right", {0, 0, 0}, {0, 0, 0}, {5, 0, 5}, std::sqrt(0.5f)},
        {"at the listener", {1, 2, 3}, {0, 0, 0}, {1, 2, 3}, 0},
        {"listener away from the origin", {10, 0, 10}, {0, 0, 0}, {12, 0, 10}, 1},
        // Turned right by 90 degrees the listener looks along +x and its right is -z.
        {"yawed right: +x is ahead", {0, 0, 0}, {0, 90, 0}, {5, 0, 0}, 0},
        {"yawed right: -z is to the right", {0, 0, 0}, {0, 90, 0}, {0, 0, -5}, 1},
        {"yawed left: +z is to the right", {0, 0, 0}, {0, -90, 0}, {0, 0, 5}, 1},
        {"above does not pan", {0, 0, 0}, {0, 0, 0}, {0, 5, 0}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(fs::StereoPan(c.listener, fs::FromEuler(c.eulerDegrees), c.source), c.pan, 1e-4);
    }
    // A rotation that is not unit length is still read as a rotation.
    EXPECT_NEAR(fs::StereoPan({}, fs::Quat(2, 0, 0, 0), {5, 0, 0}), 1, 1e-4);
    // A zero quaternion holds no rotation at all and gives the same pan as an unturned listener.
    EXPECT_EQ(fs::StereoPan({}, fs::Quat(0, 0, 0, 0), {5, 0, 0}), 1);
}

// Panning only turns the far side down; the near side stays at 1, so a centred sound plays in full
// on both.
TEST(AudioMath, PanGainsKeepTheCentreFullAndSilenceTheFarSide)
{
    struct Case
    {
        float pan, left, right;
    };
    // A pan of 5 acts as 1, and NaN acts as the centre.
    const Case cases[] = {{0, 1, 1}, {1, 0, 1}, {-1, 1, 0}, {5, 0, 1}, {kNaN, 1, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pan);
        const fs::StereoGains gains = fs::PanGains(c.pan);
        EXPECT_NEAR(gains.left, c.left, 1e-5);
        EXPECT_NEAR(gains.right, c.right, 1e-5);
    }
    // Between the ends only bounds and order are tested, so the exact fading curve is free to
    // change.
    const fs::StereoGains half = fs::PanGains(0.5f);
    EXPECT_EQ(half.right, 1);
    EXPECT_GT(half.left, 0.3f);
    EXPECT_LT(half.left, 0.7f);
    EXPECT_GT(fs::PanGains(0.25f).left, half.left) << "the far side fades as the sound moves over";
}

// Checks that the combined result agrees with the distance and pan rules tested separately above.
TEST(AudioMath, SpatialMixCombinesDistanceAndDirection)
{
    const fs::AudioFalloff falloff{1, 10, fs::AudioRolloff::Linear};
    // At 5.5 m the linear gain is (10 - 5.5) / (10 - 1) = 0.5, and straight to the right the pan
    // is 1. The stereo gains come from the pan alone: the right one is 1, not 0.5.
    const fs::SpatialMix right = fs::ComputeSpatialMix({0, 0, 0}, fs::Identity(), {5.5f, 0, 0}, falloff);
    EXPECT_NEAR(right.gain, 0.5f, 1e-5);
    EXPECT_NEAR(right.pan, 1, 1e-5);
    EXPECT_LT(right.stereo.left, 0.01f);
    EXPECT_EQ(right.stereo.right, 1);
    // At 30 m the source is past the 10 m far distance, so the gain is exactly 0.
    const fs::SpatialMix far = fs::ComputeSpatialMix({0, 0, 0}, fs::Identity(), {0, 0, 30}, falloff);
    EXPECT_EQ(far.gain, 0);
}

} // namespace
