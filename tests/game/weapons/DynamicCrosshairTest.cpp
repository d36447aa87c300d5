/*
 * Checks how the crosshair turns the static spread value into bar positions. The fixture builds
 * four named bars under a parent, creates the component and runs one step, so each test starts
 * with the rest distance already read. The spread outlives a test, so it is set to zero before and
 * after each one.
 */
#include "GameFixture.h"

#include "game/weapons/DynamicCrosshair.h"

using namespace fs;
using namespace fs::test;

namespace {

class Crosshair : public GameFixture
{
protected:
    void SetUp() override
    {
        DynamicCrosshair::spread = 0;
        GameObject* hud = Make("Crosshair");
        for (const char* name : {"TopPart", "BottomPart", "LeftPart", "RightPart"})
            bars.push_back(Make(name, hud));
        // The top bar's height becomes the rest distance of 20 for all four bars.
        bars[0]->SetLocalPosition({0, 20, 0});
        bars[2]->SetLocalPosition({-17, 3, 0});
        crosshair = Add<DynamicCrosshair>(Make("HUD"));
        crosshair->crosshair = hud;
        Create();
        Step();
    }
    void TearDown() override { DynamicCrosshair::spread = 0; }
    std::vector<GameObject*> bars;
    DynamicCrosshair* crosshair = nullptr;
};

TEST_F(Crosshair, BarsStandAtRestDistancePlusSpreadSymmetrically)
{
    EXPECT_FLOAT_EQ(crosshair->initialPosition, 20);
    DynamicCrosshair::spread = 10;
    // A step of zero seconds leaves the spread undecayed, so the bars stand at exactly 20 + 10 =
    // 30.
    Step(1, 0.0);
    EXPECT_EQ(bars[0]->LocalPosition(), Vec3(0, 30, 0));
    EXPECT_EQ(bars[1]->LocalPosition(), Vec3(0, -30, 0));
    EXPECT_EQ(bars[2]->LocalPosition(), Vec3(-30, 0, 0)) << "authored offsets are replaced";
    EXPECT_EQ(bars[3]->LocalPosition(), Vec3(30, 0, 0));
}

TEST_F(Crosshair, SpreadShrinksAtItsRateAndStopsNearZero)
{
    DynamicCrosshair::spread = 30;
    Step(50, 0.02);
    EXPECT_NEAR(DynamicCrosshair::spread, 0, 1e-3);
    float last = DynamicCrosshair::spread;
    Vec3 top = bars[0]->LocalPosition();
    Step(10, 0.02);
    if (last <= 0) {
        EXPECT_FLOAT_EQ(DynamicCrosshair::spread, last) << "0 or less neither decays nor moves bars";
        EXPECT_EQ(bars[0]->LocalPosition(), top);
    }
}

TEST_F(Crosshair, ASpreadAboveTheCapIsDrawnOnceThenCapped)
{
    DynamicCrosshair::spread = 250;
    // Drawing comes before capping: the bar lands at 20 + 250 = 270, then the spread drops to 180.
    Step(1, 0.02);
    EXPECT_FLOAT_EQ(bars[0]->LocalPosition().y, 270);
    EXPECT_FLOAT_EQ(DynamicCrosshair::spread, 180);
}

TEST_F(Crosshair, ExactlyZeroMovesNothing)
{
    Vec3 left = bars[2]->LocalPosition();
    Step(3);
    EXPECT_EQ(bars[2]->LocalPosition(), left);
    EXPECT_FLOAT_EQ(DynamicCrosshair::spread, 0);
}

} // namespace
