// The game's own trigonometry gives the same bits on every platform; here it is held to the
// exact values within an ulp, with the C library's edge cases (signed zeros, infinities, NaN).
#include "engine/core/Trig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

using namespace fs;

namespace {

// Distance in float ulps between the float result and the long double reference.
double Ulps(float got, long double exact)
{
    const float nearest = static_cast<float>(exact);
    const float spacing =
        std::nextafter(std::fabs(nearest), std::numeric_limits<float>::infinity()) - std::fabs(nearest);
    return static_cast<double>(std::fabs(static_cast<long double>(got) - exact) / spacing);
}

TEST(Trig, FloatFormsAreWithinAnUlpOfTheExactValueOverGameAngles)
{
    std::mt19937 random(7);
    std::uniform_real_distribution<float> angle(-20.0f, 20.0f), unit(-1.0f, 1.0f);
    double worst[6] = {};
    for (int i = 0; i < 200000; ++i) {
        const float a = angle(random), b = angle(random), c = unit(random);
        const long double la = a, lb = b, lc = c;
        worst[0] = std::max(worst[0], Ulps(Sin(a), std::sin(la)));
        worst[1] = std::max(worst[1], Ulps(Cos(a), std::cos(la)));
        if (std::fabs(std::cos(la)) > 1e-3L)
            worst[2] = std::max(worst[2], Ulps(Tan(a), std::tan(la)));
        worst[3] = std::max(worst[3], Ulps(Atan2(a, b), std::atan2(la, lb)));
        worst[4] = std::max(worst[4], Ulps(Asin(c), std::asin(lc)));
        worst[5] = std::max(worst[5], Ulps(Acos(c), std::acos(lc)));
    }
    const char* names[] = {"sin", "cos", "tan", "atan2", "asin", "acos"};
    for (int k = 0; k < 6; ++k)
        EXPECT_LE(worst[k], 1.0) << names[k];
}

TEST(Trig, EdgeCasesFollowTheCLibrary)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double cases[][2] = {{0.0, 0.0},  {-0.0, 0.0},  {0.0, -0.0},  {-0.0, -0.0},  {1.0, 0.0},
                               {-1.0, 0.0}, {0.0, 1.0},   {0.0, -1.0},  {inf, 1.0},    {1.0, inf},
                               {1.0, -inf}, {-inf, -inf}, {-1.0, -1.0}, {1e-300, -1.0}};
    for (auto [y, x] : cases) {
        SCOPED_TRACE(testing::Message() << "atan2(" << y << ", " << x << ")");
        const double want = std::atan2(y, x), got = Atan2(y, x);
        EXPECT_NEAR(got, want, 1e-15);
        EXPECT_EQ(std::signbit(got), std::signbit(want));
    }
    EXPECT_TRUE(std::signbit(Sin(-0.0)));
    EXPECT_EQ(Cos(0.0), 1.0);
    EXPECT_TRUE(std::isnan(Sin(inf)));
    EXPECT_TRUE(std::isnan(Asin(1.5)));
    EXPECT_TRUE(std::isnan(Atan2(std::nan(""), 1.0)));
    EXPECT_EQ(Asin(1.0f), static_cast<float>(std::asin(1.0)));
    EXPECT_EQ(Acos(-1.0f), static_cast<float>(std::acos(-1.0)));
    // Far outside any game angle the library takes over.
    EXPECT_NEAR(Sin(1e7), std::sin(1e7), 1e-12);
}

} // namespace
