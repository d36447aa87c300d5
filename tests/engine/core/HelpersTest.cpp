/*
 * Checks the small helpers: the two number formatters against fixed texts, the seeded random
 * generator by its repeatability and spread, and curves at, between and beyond their keys. The
 * tests share no state, so they can run in any order.
 */
#include "engine/core/Curve.h"
#include "engine/core/NumberFormat.h"
#include "engine/core/Random.h"

#include <gtest/gtest.h>

using namespace fs;

namespace {

TEST(NumberFormat, GeneralFormatHasSevenSignificantDigitsAndNoTrailingZeros)
{
    // The nearest float to 200/3 is about 66.666664, so seven digits give 66.66666. 12345678 has
    // eight whole digits, so it is rounded to seven and takes an exponent.
    const std::pair<float, const char*> cases[] = {
        {100, "100"},
        {37.5f, "37.5"},
        {100.0f / 3, "33.33333"},
        {-25, "-25"},
        {0, "0"},
        {200.0f / 3, "66.66666"},
        {50, "50"},
        {0.1f, "0.1"},
        {1234567, "1234567"},
        {12345678, "1.234568E+07"},
        {0.00001f, "1E-05"},
        {0.0001f, "0.0001"},
        {-0.5f, "-0.5"},
        {90.25f, "90.25"},
    };
    for (auto& [value, text] : cases)
        EXPECT_EQ(FormatGeneral(value), text) << value;
}

TEST(NumberFormat, TwoDigitFormatRoundsHalvesAwayFromZero)
{
    // The sign does not count towards the two digits (-3 gives "-03"), and two is a minimum: 125
    // keeps all three.
    const std::pair<double, const char*> cases[] = {{3, "03"},    {5.3, "05"},  {59.5, "60"}, {59.7, "60"},
                                                    {0.49, "00"}, {125, "125"}, {2.5, "03"},  {-3, "-03"},
                                                    {100, "100"}, {0, "00"}};
    for (auto& [value, text] : cases)
        EXPECT_EQ(Format00(value), text) << value;
}

TEST(Random, TheSameSeedGivesTheSameNumbersAndRangesHold)
{
    Random a(42), b(42), c(43);
    bool differs = false;
    for (int i = 0; i < 1000; ++i) {
        // Whatever a draws, b and c must draw too: one draw left out puts the generators out of
        // step, and the comparison of the next round fails.
        int x = a.Range(0, 7);
        EXPECT_EQ(x, b.Range(0, 7));
        differs = differs || x != c.Range(0, 7);
        EXPECT_GE(x, 0);
        EXPECT_LT(x, 7);
        float f = a.Range(-0.1f, 0.1f);
        b.Range(-0.1f, 0.1f);
        c.Range(-0.1f, 0.1f);
        EXPECT_GE(f, -0.1f);
        EXPECT_LE(f, 0.1f);
        Vec3 p = a.InsideUnitSphere();
        b.InsideUnitSphere();
        c.InsideUnitSphere();
        EXPECT_LE(glm::length(p), 1.0f + 1e-6f);
    }
    EXPECT_TRUE(differs);
    EXPECT_EQ(a.Range(5, 5), 5) << "an empty range gives its lower end";
}

TEST(Random, IntegersAreSpreadEvenly)
{
    // 40000 draws over 4 values should give about 10000 each; the fixed seed makes the counts the
    // same on every run.
    Random r(7);
    int counts[4] = {};
    for (int i = 0; i < 40000; ++i)
        ++counts[r.Range(0, 4)];
    for (int c : counts)
        EXPECT_NEAR(c, 10000, 400);
}

TEST(Curve, KeysInterpolateAndEndsHold)
{
    Curve line({{0, 0}, {1, 2}});
    EXPECT_FLOAT_EQ(line.Evaluate(0.25f), 0.5f);
    EXPECT_FLOAT_EQ(line.Evaluate(-1), 0);
    EXPECT_FLOAT_EQ(line.Evaluate(5), 2);
    Curve bump({{0, 0}, {0.5f, 1}, {1, 0}});
    EXPECT_FLOAT_EQ(bump.Evaluate(0.5f), 1);
    EXPECT_GT(bump.Evaluate(0.25f), 0.3f);
    EXPECT_FLOAT_EQ(Curve().Evaluate(3), 0);
}

} // namespace
