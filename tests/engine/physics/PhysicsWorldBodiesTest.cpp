/*
 * Checks how bodies behave in a running world: falling, resting and sleeping, impulses, pushes by
 * kinematic bodies, enabling and reshaping, refused input and debug drawing. Most tests build a
 * small scene with the fixture's helpers, step it at 0.02 s and compare positions or velocities
 * with values worked out by hand. The suite name is an alias of the fixture, so every test starts
 * with its own empty world.
 */
#include "PhysicsScene.h"

namespace fs::test {

using RigidBodies = PhysicsScene;

TEST_F(RigidBodies, DroppedSphereComesToRestOnTheFloorAndSleeps)
{
    Floor();
    BodyId ball = Sphere({0, 3, 0}, 0.5f);
    Steps(50);
    // The 2.5 m fall takes about 0.71 s, so after one second the ball has landed but has not
    // rested long enough to sleep.
    EXPECT_FALSE(world.IsSleeping(ball));
    Steps(250);
    EXPECT_NEAR(world.GetTransform(ball).position.y, 0.5f, 0.02f);
    EXPECT_NEAR(world.GetTransform(ball).position.x, 0, 1e-3);
    EXPECT_LT(glm::length(world.LinearVelocity(ball)), 0.05f);
    EXPECT_TRUE(world.IsSleeping(ball));

    // An impulse wakes it.
    world.ApplyImpulse(ball, {0, 5, 0});
    EXPECT_FALSE(world.IsSleeping(ball));
    Steps(5);
    EXPECT_GT(world.GetTransform(ball).position.y, 0.6f);
}

TEST_F(RigidBodies, ImpulseChangesVelocityByImpulseOverMass)
{
    // Without gravity the impulse is the only thing that changes the velocity, so the exact
    // quotient can be expected.
    world.SetGravity({0, 0, 0});
    for (float mass : {0.5f, 2.0f, 40.0f}) {
        SCOPED_TRACE(mass);
        BodyDesc d;
        d.shape.type = ShapeType::Sphere;
        d.shape.radius = 0.2f;
        d.motion = MotionType::Dynamic;
        d.mass = mass;
        // The bodies stay in the world through the loop, so each gets its own place, at x = 5, 20
        // and 400.
        d.position = {mass * 10, 0, 0};
        BodyId rocket = world.CreateBody(d);
        world.SetLinearVelocity(rocket, {1, 0, 0});
        world.ApplyImpulse(rocket, {0, 3, -6});
        Vec3 v = world.LinearVelocity(rocket);
        // The impulse has no x part; the speed set before must survive, which shows that impulses
        // add to the velocity instead of replacing it.
        EXPECT_NEAR(v.x, 1, 1e-5);
        EXPECT_NEAR(v.y, 3 / mass, 1e-5);
        EXPECT_NEAR(v.z, -6 / mass, 1e-5);
        world.Step(0.02f);
        // For 0.5 kg the speed is -12 m/s, which makes -0.24 m in one step.
        EXPECT_NEAR(world.GetTransform(rocket).position.z, -6 / mass * 0.02f, 1e-4);
    }
}

TEST_F(RigidBodies, GravityFollowsTheWorldSettingUnlessTheBodyOptsOut)
{
    EXPECT_EQ(world.Gravity(), Vec3(0, -9.81f, 0));
    BodyId falling = Sphere({0, 10, 0}, 0.5f);
    BodyDesc d;
    d.shape.type = ShapeType::Sphere;
    d.motion = MotionType::Dynamic;
    d.useGravity = false;
    d.position = {5, 10, 0};
    BodyId floating = world.CreateBody(d);
    Steps(50); // one second
    EXPECT_NEAR(world.LinearVelocity(falling).y, -9.81f, 0.05f);
    EXPECT_NEAR(world.GetTransform(floating).position.y, 10, 1e-5);
    world.SetGravity({0, 5, 0});
    Steps(50);
    // The new gravity acts on the speed already gained: -9.81 m/s after the first second, plus 5
    // in the next, leaves -4.81.
    EXPECT_NEAR(world.LinearVelocity(falling).y, -9.81f + 5, 0.05f);
}

TEST_F(RigidBodies, FastRocketStopsAtAThinWallInsteadOfPassingThrough)
{
    world.SetGravity({0, 0, 0});
    Box({0, 0, 10}, {4, 4, 0.1f});
    BodyId rocket = Sphere({0, 0, 0}, 0.1f);
    // The wall is only 10 cm thick around z = 10. Tested at the step ends alone, the rocket would
    // be at 6 and then at 12 and never touch it.
    world.SetLinearVelocity(rocket, {0, 0, 300}); // 6 m per step
    bool collided = false;
    for (int i = 0; i < 20; ++i) {
        world.Step(0.02f);
        // Events are gathered after every step because the hit may fall in any of them.
        for (const ContactEvent& e : world.ContactEvents())
            collided |= e.kind == ContactKind::CollisionEnter;
    }
    EXPECT_TRUE(collided);
    EXPECT_LT(world.GetTransform(rocket).position.z, 10);
}

TEST_F(RigidBodies, KinematicDoorPushesABoxAside)
{
    Floor();
    BodyId crate = Box({0, 0.5f, 1}, {1, 1, 1}, MotionType::Dynamic);
    BodyId door = Box({0, 1, -1}, {3, 2, 0.2f}, MotionType::Kinematic);
    // Lets the crate settle on the floor before the door reaches it.
    Steps(20);
    for (int i = 0; i < 50; ++i) {
        world.SetTransform(door, {0, 1, -1 + 0.04f * float(i + 1)}, Identity()); // 2 m/s
        world.Step(0.02f);
    }
    // The door front ended at z = 1.1; the crate was pushed ahead of it, not left inside it.
    float crateZ = world.GetTransform(crate).position.z;
    // A crate flush with the door front at 1.1 has its centre at 1.6, so the bound allows 5 cm of
    // overlap. The upper bound catches a crate that was flung away.
    EXPECT_GT(crateZ, 1.55f);
    EXPECT_LT(crateZ, 3.0f);
}

TEST_F(RigidBodies, ADoorThatMovedWhileNoRigidBodyWasAboutPushesAtItsOwnSpeed)
{
    // With no rigid body in the world the door's motion is not followed; the first crate to come
    // must be pushed at the door's 2 m/s, not at the speed of everything it did before.
    Floor();
    BodyId door = Box({0, 1, -1}, {3, 2, 0.2f}, MotionType::Kinematic);
    float z = -1;
    for (int i = 0; i < 40; ++i) {
        world.SetTransform(door, {0, 1, z += 0.04f}, Identity());
        world.Step(0.02f);
    }
    // The door front is at z + 0.1 and the crate reaches 0.5 m back from its centre, hence 0.6.
    BodyId crate = Box({0, 0.5f, z + 0.6f}, {1, 1, 1}, MotionType::Dynamic); // touching its front
    float fastest = 0;
    for (int i = 0; i < 10; ++i) {
        world.SetTransform(door, {0, 1, z += 0.04f}, Identity());
        world.Step(0.02f);
        fastest = std::max(fastest, glm::length(world.LinearVelocity(crate)));
    }
    // The earlier 1.6 m of travel squeezed into one step would be a push of about 80 m/s. The
    // limit lies far below that, yet leaves room above the door's 2 m/s.
    EXPECT_LT(fastest, 6.0f);
    EXPECT_GT(world.GetTransform(crate).position.z, z + 0.5f) << "pushed ahead, not left inside";
}

TEST_F(RigidBodies, TeleportedKinematicBodyPushesNothing)
{
    Floor();
    BodyId crate = Box({20, 0.5f, 0}, {1, 1, 1}, MotionType::Dynamic);
    BodyId block = Box({0, 0.5f, 0}, {1, 1, 1}, MotionType::Kinematic);
    Steps(20);
    // 19 m in one step lands it beside the crate; a 950 m/s push would launch it.
    world.SetTransform(block, {19, 0.5f, 0}, Identity());
    Steps(5);
    EXPECT_LT(glm::length(world.LinearVelocity(crate)), 20.0f);
}

// A sleeping body is not moved by gravity, so it would hang in the air if losing its support did
// not wake it. Both ways of losing the floor are tried, disabling and destroying.
TEST_F(RigidBodies, RemovingTheFloorWakesWhatRestsOnIt)
{
    BodyId floor = Floor();
    BodyId ball = Sphere({0, 1, 0}, 0.5f);
    Steps(300);
    ASSERT_TRUE(world.IsSleeping(ball));
    world.SetEnabled(floor, false);
    Steps(25);
    // Half a second of free fall is over 1.2 m, which takes the centre from 0.5 to about -0.7.
    EXPECT_LT(world.GetTransform(ball).position.y, -0.5f);
    world.SetEnabled(floor, true);
    // Placed 3 m to the side, clear of the first ball, which has sunk below the floor's top.
    BodyId other = Sphere({3, 1, 0}, 0.5f);
    Steps(300);
    ASSERT_TRUE(world.IsSleeping(other));
    world.DestroyBody(floor);
    Steps(25);
    EXPECT_LT(world.GetTransform(other).position.y, -0.5f);
}

TEST_F(RigidBodies, DisabledBodyKeepsItsSettingsAndComesBackWhereItWas)
{
    BodyId box = Box({1, 2, 3}, {1, 1, 1}, MotionType::Kinematic, 4, false, 77);
    world.SetEnabled(box, false);
    EXPECT_FALSE(world.IsEnabled(box));
    EXPECT_FALSE(world.RayCast({1, 2, -5}, {0, 0, 1}, 20));
    // Moved while disabled: the change must be kept and show once the body is enabled. The near
    // face is then at z = 4.5, which is 9.5 m from the ray's start at -5.
    world.SetTransform(box, {1, 2, 5}, Identity());
    world.SetEnabled(box, true);
    auto hit = world.RayCast({1, 2, -5}, {0, 0, 1}, 20);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->body, box);
    EXPECT_EQ(hit->userData, 77u);
    EXPECT_NEAR(hit->distance, 9.5f, 1e-4);
    EXPECT_EQ(world.Layer(box), 4);
}

TEST_F(RigidBodies, BoxCanBeReshapedAtRunTime)
{
    // A dead enemy's box drops to a low slab at its feet.
    BodyId enemy = Box({0, 1, 0}, {1, 2, 1}, MotionType::Kinematic);
    ASSERT_TRUE(world.RayCast({0, 1.5f, -5}, {0, 0, 1}, 10));
    // The offset is relative to the body's origin, which stays at y = 1. The slab's centre is thus
    // at 0.1 and it spans 0 to 0.2, below the ray at 1.5.
    world.SetBoxShape(enemy, {0, -0.9f, 0}, {1, 0.2f, 1});
    EXPECT_FALSE(world.RayCast({0, 1.5f, -5}, {0, 0, 1}, 10));
    auto hit = world.RayCast({0, 5, 0}, {0, -1, 0}, 10);
    ASSERT_TRUE(hit);
    EXPECT_NEAR(hit->point.y, 0.2f, 1e-4);
    EXPECT_NEAR(world.GetTransform(enemy).position.y, 1, 1e-6);

    // A rigid body reshaped keeps its place and falls on with its new size.
    Floor();
    BodyId crate = Box({5, 3, 0}, {1, 1, 1}, MotionType::Dynamic);
    world.SetBoxShape(crate, {0, 0, 0}, {2, 2, 2});
    Steps(200);
    // The reshaped cube is 2 m high, so it rests with its centre at 1 rather than 0.5.
    EXPECT_NEAR(world.GetTransform(crate).position.y, 1, 0.03f);
}

TEST_F(RigidBodies, StaleAndBadInputIsRefusedWithoutCrashing)
{
    BodyId box = Box({0, 0, 0}, {1, 1, 1});
    world.DestroyBody(box);
    EXPECT_FALSE(world.Exists(box));
    // The slot is reused, but the old id stays dead.
    BodyId reused = Box({0, 0, 0}, {1, 1, 1});
    EXPECT_EQ(reused.index, box.index);
    EXPECT_FALSE(world.Exists(box));
    // These calls carry the index of the slot that now holds the new body, so comparing the index
    // alone would move, disable or destroy the wrong one.
    world.SetTransform(box, {1, 1, 1}, Identity());
    world.SetEnabled(box, false);
    world.DestroyBody(box);
    EXPECT_TRUE(world.IsEnabled(reused));
    EXPECT_EQ(world.GetTransform(reused).position, Vec3(0));

    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_FALSE(Box({nan, 0, 0}, {1, 1, 1}).IsValid());
    EXPECT_FALSE(Box({0, 0, 0}, {1, nan, 1}).IsValid());
    EXPECT_FALSE(Box({0, 0, 0}, {1, 1, 1}, MotionType::Static, 0, false, 0, Quat(0, 0, 0, 0)).IsValid());
    BodyId flat = Box({10, 0, 0}, {1, -3, 1}); // clamped to 1 mm thick
    ASSERT_TRUE(flat.IsValid());
    EXPECT_TRUE(world.RayCast({10, 5, 0}, {0, -1, 0}, 10));
    BodyId badLayer = Box({20, 0, 0}, {1, 1, 1}, MotionType::Static, 40);
    // A layer number out of range does not refuse the body but puts it on layer 0.
    EXPECT_EQ(world.Layer(badLayer), 0);

    BodyId ball = Sphere({0, 5, 0}, 0.5f);
    world.SetLinearVelocity(ball, {nan, 0, 0});
    world.ApplyImpulse(ball, {0, kInfinity, 0});
    world.SetTransform(ball, {0, nan, 0}, Identity());
    world.Step(nan);
    world.Step(-1);
    world.Step(0.02f);
    EXPECT_TRUE(std::isfinite(world.GetTransform(ball).position.y));
    // Only the 0.02 s step may count. It drops the ball by 9.81 * 0.02 * 0.02, about 4 mm, which
    // is within the tolerance.
    EXPECT_NEAR(world.GetTransform(ball).position.y, 5, 0.01f);
}

TEST_F(RigidBodies, MalformedMeshesAreRefused)
{
    const Vec3 vertices[] = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}};
    const std::uint32_t good[] = {0, 1, 2};
    const std::uint32_t outOfRange[] = {0, 1, 3};
    const std::uint32_t notTriangles[] = {0, 1};
    // Two corners are the same vertex, so the indices are valid but the triangle has no area.
    const std::uint32_t degenerate[] = {0, 0, 1};
    const Vec3 notFinite[] = {{0, 0, 0}, {1, 0, 0}, {0, 0, std::numeric_limits<float>::infinity()}};
    struct Case
    {
        const char* what;
        // Spans do not own their data; they view the arrays above, which outlive the loop.
        std::span<const Vec3> vertices;
        std::span<const std::uint32_t> indices;
        MotionType motion;
        bool accepted;
    };
    const Case cases[] = {
        {"good", vertices, good, MotionType::Static, true},
        {"kinematic", vertices, good, MotionType::Kinematic, true},
        {"dynamic", vertices, good, MotionType::Dynamic, false},
        {"index out of range", vertices, outOfRange, MotionType::Static, false},
        {"index count not a multiple of 3", vertices, notTriangles, MotionType::Static, false},
        {"no triangle with an area", vertices, degenerate, MotionType::Static, false},
        {"vertex not finite", notFinite, good, MotionType::Static, false},
        {"empty", {}, {}, MotionType::Static, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BodyDesc d;
        d.shape.type = ShapeType::TriangleMesh;
        d.shape.vertices = c.vertices;
        d.shape.indices = c.indices;
        d.motion = c.motion;
        EXPECT_EQ(world.CreateBody(d).IsValid(), c.accepted);
    }
}

TEST_F(RigidBodies, DebugDrawingShowsCollidersAndRecentRays)
{
    Box({0, 0, 5}, {1, 1, 1});
    Sphere({3, 0, 0}, 0.5f);
    world.SetRecordRays(true);
    world.RayCast({0, 0, 0}, {0, 0, 1}, 10);
    // One ray meets the box and the other points away from it, so a hit and a miss are both drawn,
    // one line each in its own colour.
    world.RayCast({0, 0, 0}, {0, 0, -1}, 10);
    int red = 0, white = 0, other = 0;
    auto count = [&](const DebugLine& l) {
        if (l.color == Color::Red())
            ++red;
        else if (l.color == Color::White())
            ++white;
        else
            ++other;
    };
    world.DrawDebug(count);
    EXPECT_EQ(red, 1);
    EXPECT_EQ(white, 1);
    EXPECT_EQ(other, 12 + 3 * 16); // box edges, three circles of the sphere
    // A second of game time later the rays are gone.
    Steps(51);
    red = white = other = 0;
    world.DrawDebug(count);
    EXPECT_EQ(red + white, 0);
}

} // namespace fs::test
