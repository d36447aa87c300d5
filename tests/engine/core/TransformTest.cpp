#include "engine/core/Engine.h"

#include <gtest/gtest.h>

using namespace fs;

namespace {

void ExpectNear(Vec3 a, Vec3 b, float eps = 1e-4f)
{
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

TEST(Transform, EulerAnglesFollowTheWorldConventions)
{
    // Positive yaw turns forward to the right; positive pitch tilts it down.
    ExpectNear(FromEuler({0, 90, 0}) * kForward, kRight);
    ExpectNear(FromEuler({90, 0, 0}) * kForward, -kUp);
    ExpectNear(FromEuler({0, 0, 90}) * kUp, -kRight);
    ExpectNear(glm::cross(kUp, kForward), kRight);
    // Roll, then pitch, then yaw.
    Quat q = FromEuler({30, 45, 10});
    ExpectNear(q * kForward, AngleAxis(45, kUp) * (AngleAxis(30, kRight) * kForward));
}

TEST(Transform, EulerAnglesRoundTrip)
{
    const Vec3 cases[] = {{10, 20, 30}, {0, 270, 0}, {-45, 0, 0}, {80, 359, 5}, {0, 0, 0}};
    for (Vec3 e : cases) {
        SCOPED_TRACE(std::to_string(e.x) + " " + std::to_string(e.y) + " " + std::to_string(e.z));
        Quat q = FromEuler(e);
        Quat back = FromEuler(ToEuler(q));
        ExpectNear(back * kForward, q * kForward);
        ExpectNear(back * kUp, q * kUp);
    }
}

TEST(Transform, LookRotationPointsForwardWithUpKept)
{
    Quat q = LookRotation({1, 0, 1}, kUp);
    ExpectNear(q * kForward, glm::normalize(Vec3(1, 0, 1)));
    ExpectNear(q * kUp, kUp);
    // Straight up along the up axis still gives a valid rotation.
    Quat up = LookRotation(kUp, kUp);
    ExpectNear(up * kForward, kUp);
    EXPECT_NEAR(glm::length(up), 1.0f, 1e-5f);
    EXPECT_EQ(LookRotation(Vec3(0), kUp), Identity());
}

TEST(Transform, ChildrenFollowTheirParentInWorldSpace)
{
    Engine engine;
    Scene& scene = engine.GetScene();
    GameObject* parent = scene.CreateObject("P");
    GameObject* child = scene.CreateObject("C", parent);
    child->SetLocalPosition({0, 0, 2});
    parent->SetPosition({1, 0, 0});
    parent->SetRotation(FromEuler({0, 90, 0}));
    ExpectNear(child->Position(), {3, 0, 0});
    ExpectNear(child->Forward(), kRight);

    parent->SetLocalScale(Vec3(2));
    ExpectNear(child->Position(), {5, 0, 0});

    // Re-parenting keeps the world place.
    GameObject* other = scene.CreateObject("O");
    other->SetPosition({0, 10, 0});
    Vec3 before = child->Position();
    child->SetParent(other, true);
    ExpectNear(child->Position(), before);
    ExpectNear(child->LocalPosition(), before - Vec3(0, 10, 0));

    std::uint32_t v = child->TransformVersion();
    other->SetPosition({0, 11, 0});
    EXPECT_NE(child->TransformVersion(), v) << "a parent's move counts as the child's move";
}

TEST(Transform, LookAtRotateAndTranslate)
{
    Engine engine;
    GameObject* o = engine.GetScene().CreateObject("O");
    o->SetPosition({0, 0, 0});
    o->LookAt({0, 0, -5});
    ExpectNear(o->Forward(), -kForward);
    o->SetRotation(Identity());
    o->Rotate({0, 90, 0});
    ExpectNear(o->Forward(), kRight);
    o->Translate({0, 0, 2});
    ExpectNear(o->Position(), {2, 0, 0});
    o->Translate({0, 0, 2}, Space::World);
    ExpectNear(o->Position(), {2, 0, 2});
    ExpectNear(o->InverseTransformPoint(o->TransformPoint({1, 2, 3})), {1, 2, 3});
}

TEST(SmoothDamp, NeverPassesTheTargetAndArrives)
{
    struct Case
    {
        float smoothTime, maxSpeed, dt;
    };
    const Case cases[] = {
        {0.3f, kInfinity, 0.02f}, {0.01f, kInfinity, 0.1f}, {1.0f, 2.0f, 1 / 60.0f}, {0.0f, kInfinity, 0.5f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.smoothTime) + " " + std::to_string(c.dt));
        Vec3 pos(0), vel(0), target(10, 0, 0);
        float last = 0;
        for (int i = 0; i < 2000; ++i) {
            pos = SmoothDamp(pos, target, vel, c.smoothTime, c.maxSpeed, c.dt);
            ASSERT_LE(pos.x, 10.0f);
            ASSERT_GE(pos.x, last - 1e-5f) << "it never moves away from the target";
            if (c.maxSpeed < kInfinity) {
                ASSERT_LE(pos.x - last, c.maxSpeed * c.dt + 1e-4f);
            }
            last = pos.x;
        }
        EXPECT_NEAR(pos.x, 10.0f, 1e-3f);
    }
}

// Steps worked out by hand from the formula (omega = 2 / smoothing time, x = omega * step,
// e = 1 / (1 + x + 0.48 x^2 + 0.235 x^3)), so a changed formula fails here. Doors and lifts ride
// on these exact numbers.
TEST(SmoothDamp, HandWorkedStepsComeOutExactly)
{
    struct Case
    {
        const char* name;
        Vec3 current, target, velocity;
        float smoothTime, maxSpeed, dt;
        Vec3 position, velocityAfter;
    };
    const Case cases[] = {
        // e = 1 / 1.22108 = 0.818947; temp = -2; v = 4e; p = 10 - 12e.
        {"from rest",
         {0, 0, 0},
         {10, 0, 0},
         {0, 0, 0},
         1,
         kInfinity,
         0.1f,
         {0.172634f, 0, 0},
         {3.275789f, 0, 0}},
        // The next step from there, carrying the velocity.
        {"second step",
         {0.172634f, 0, 0},
         {10, 0, 0},
         {3.275789f, 0, 0},
         1,
         kInfinity,
         0.1f,
         {0.610558f, 0, 0},
         {5.365396f, 0, 0}},
        // The limit of 2/s keeps the change to 2 (target taken as 2): v = 0.8e, p = 2 - 2.4e.
        {"speed limit", {0, 0, 0}, {10, 0, 0}, {0, 0, 0}, 1, 2, 0.1f, {0.034527f, 0, 0}, {0.655158f, 0, 0}},
        // The same limit in 3D shortens the change along its own direction (3, 0, 4) / 5.
        {"speed limit in 3D",
         {0, 0, 0},
         {3, 0, 4},
         {0, 0, 0},
         1,
         1,
         0.1f,
         {0.010358f, 0, 0.013811f},
         {0.196547f, 0, 0.262063f}},
        // Moving away at first: omega 4, temp = 1.15, v = -1.6e, p = 6.15e.
        {"moving away",
         {5, 0, 0},
         {0, 0, 0},
         {3, 0, 0},
         0.5f,
         kInfinity,
         0.05f,
         {5.036525f, 0, 0},
         {-1.310316f, 0, 0}},
        // Would end at 10.029412 (e = 1 / 6.8): stops on the target, still.
        {"overshoot", {9.9f, 0, 0}, {10, 0, 0}, {5, 0, 0}, 0.1f, kInfinity, 0.1f, {10, 0, 0}, {0, 0, 0}},
        // A smoothing time of 0 counts as 0.0001 s: x = 400, almost all the way in one step.
        {"no smoothing time",
         {0, 0, 0},
         {1, 0, 0},
         {0, 0, 0},
         0,
         kInfinity,
         0.02f,
         {0.999973f, 0, 0},
         {0.529198f, 0, 0}},
        // A step of no time changes nothing.
        {"no time", {2, 0, 0}, {1, 0, 0}, {4, 0, 0}, 1, kInfinity, 0, {2, 0, 0}, {4, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Vec3 velocity = c.velocity;
        Vec3 position = SmoothDamp(c.current, c.target, velocity, c.smoothTime, c.maxSpeed, c.dt);
        for (int axis = 0; axis < 3; ++axis) {
            EXPECT_NEAR(position[axis], c.position[axis], 5e-6f) << "axis " << axis;
            EXPECT_NEAR(velocity[axis], c.velocityAfter[axis], 5e-6f) << "axis " << axis;
        }
        // The one-number form is the same step along x.
        if (c.current.y == 0 && c.current.z == 0 && c.target.y == 0 && c.target.z == 0) {
            float v = c.velocity.x;
            EXPECT_NEAR(SmoothDamp(c.current.x, c.target.x, v, c.smoothTime, c.maxSpeed, c.dt), c.position.x,
                        5e-6f);
            EXPECT_NEAR(v, c.velocityAfter.x, 5e-6f);
        }
    }
}

TEST(SmoothDamp, VelocityCarriesOverBetweenCalls)
{
    float vel = 0;
    float a = SmoothDamp(0.0f, 10.0f, vel, 1.0f, kInfinity, 0.1f);
    EXPECT_GT(vel, 0);
    float vel2 = 0;
    float b = SmoothDamp(a, 10.0f, vel2, 1.0f, kInfinity, 0.1f);
    float c = SmoothDamp(a, 10.0f, vel, 1.0f, kInfinity, 0.1f);
    EXPECT_GT(c - a, b - a) << "carried velocity moves it further";
}

} // namespace
