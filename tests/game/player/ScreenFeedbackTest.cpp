/*
 * Checks the two effects that move the camera or head: a shake that dies out and a bob that
 * follows the movement axes. The shake tests count ticks of 0.02 s against a duration of one
 * second and compare the camera with its stored rest position. The bobbing tests set the axes,
 * step, and compare the head's local position with its midpoint or, in sideways mode, with zero.
 */
#include "GameFixture.h"

#include "game/player/CameraShake.h"
#include "game/player/HeadBobbing.h"

using namespace fs;
using namespace fs::test;

namespace {

class Shake : public GameFixture
{
protected:
    void SetUp() override
    {
        // The inner Make runs first, so the camera becomes a child of the player and its rest
        // position is local to it.
        camera = Make("Camera", Make("Player"));
        camera->SetLocalPosition({0, 0.8f, 0});
        shake = Add<CameraShake>(camera);
        shake->duration = 1;
        // The strength falls from 1 to 0 over the duration, which is why the offset is never
        // expected to exceed 1.
        shake->curve = Curve({{0, 1}, {1, 0}});
        Create();
        Step();
    }
    GameObject* camera = nullptr;
    CameraShake* shake = nullptr;
};

TEST_F(Shake, AShakeMovesTheCameraAroundItsRestAndEndsExactlyThere)
{
    EXPECT_EQ(shake->_offset, Vec3(0, 0.8f, 0));
    shake->ShakeCamera();
    EXPECT_NE(camera->LocalPosition(), shake->_offset) << "the first pass runs at once";
    EXPECT_LE(glm::length(camera->LocalPosition() - shake->_offset), 1.0f);
    // 40 ticks are 0.8 s, still inside the one second of shaking. The next 15 bring it to 1.1 s,
    // past the end.
    Step(40, 0.02);
    EXPECT_NE(camera->LocalPosition(), shake->_offset);
    Step(15, 0.02);
    EXPECT_EQ(camera->LocalPosition(), shake->_offset);
}

TEST_F(Shake, OverlappingShakesEachRunTheirFullLength)
{
    shake->ShakeCamera();
    Step(25, 0.02); // half a second
    shake->StartShaking();
    Step(30, 0.02); // the first has ended and put the camera back, the second still shakes
    EXPECT_NE(camera->LocalPosition(), shake->_offset);
    // The second shake started half a second in and has now run 60 ticks, or 1.2 s, so it is over
    // as well.
    Step(30, 0.02);
    EXPECT_EQ(camera->LocalPosition(), shake->_offset);
}

class Bobbing : public GameFixture
{
protected:
    // This hides the fixture's own Make, hence the qualified call inside. Each call builds a new
    // head, and bob points to the latest.
    HeadBobbing* Make(bool upDown)
    {
        GameObject* head = GameFixture::Make("Head");
        bob = Add<HeadBobbing>(head);
        bob->isHeadBobbing = upDown;
        bob->bobbingSpeed = 0.5f;
        Create();
        return bob;
    }
    HeadBobbing* bob = nullptr;
};

TEST_F(Bobbing, AmplitudeFollowsHowFarTheSticksArePushed)
{
    struct Case
    {
        float h, v, amplitude;
    };
    // The push counts as 1 at most: both axes at full give 0.06, the same as one alone, and half a
    // push gives half of that, 0.03.
    const Case cases[] = {{1, 1, 0.06f}, {0, 1, 0.06f}, {0.5f, 0, 0.03f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.h) + "," + std::to_string(c.v));
        HeadBobbing* b = Make(true);
        In().SetDeviceAxis("Horizontal", c.h);
        In().SetDeviceAxis("Vertical", c.v);
        float highest = 0;
        for (int i = 0; i < 40; ++i) {
            Step();
            highest = std::max(highest, b->Object().LocalPosition().y - b->midpoint);
        }
        // The highest point is sampled once a tick and can fall slightly short of the true peak,
        // so a small tolerance is allowed.
        EXPECT_NEAR(highest, c.amplitude, 0.002f);
        In().ReleaseAll();
        // The head is removed at once so that the next case runs with its own head alone.
        engine.GetScene().DestroyImmediate(&b->Object());
    }
}

TEST_F(Bobbing, StoppingRestsAtTheMidpointAndTheFirstMovingTickStaysThere)
{
    HeadBobbing* b = Make(true);
    In().SetDeviceAxis("Vertical", 1);
    Step();
    EXPECT_FLOAT_EQ(b->Object().LocalPosition().y, 0.75f) << "sin(0) is 0 on the first moving tick";
    Step(3);
    EXPECT_NE(b->Object().LocalPosition().y, 0.75f);
    In().SetDeviceAxis("Vertical", 0);
    Step();
    // Stopping puts the head back at the midpoint in a single tick and zeroes the timer, so the
    // next walk starts again from sin(0).
    EXPECT_FLOAT_EQ(b->Object().LocalPosition().y, 0.75f);
    EXPECT_FLOAT_EQ(b->timer, 0);
}

TEST_F(Bobbing, SidewaysModeSwaysAroundZero)
{
    HeadBobbing* b = Make(false);
    // The 0.3 is not taken as the centre of the sway: x ends at 0 after stopping, while the y set
    // here is left as it was.
    b->Object().SetLocalPosition({0.3f, 1.0f, 0});
    In().SetDeviceAxis("Horizontal", 1);
    Step(4);
    EXPECT_NE(b->Object().LocalPosition().x, 0.3f);
    EXPECT_FLOAT_EQ(b->Object().LocalPosition().y, 1.0f) << "the other coordinates are kept";
    In().SetDeviceAxis("Horizontal", 0);
    Step();
    EXPECT_FLOAT_EQ(b->Object().LocalPosition().x, 0);
}

} // namespace
