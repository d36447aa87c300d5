#include "PhysicsScene.h"

#include <random>

namespace fs::test {

namespace {

constexpr float kDt = 0.02f;
constexpr float kSkin = 0.04f;             // MotorSettings' default
constexpr float kStandingY = 1.0f + kSkin; // a 2 m capsule's centre above a floor at y = 0

} // namespace

struct CharacterMotor : PhysicsScene
{
    MotorSettings settings;
    float verticalSpeed = 0;
    MotorResult last;

    /// Moves like the player controller does: horizontal speed in metres per second, gravity
    /// added to a vertical speed that is never reset on the ground.
    MotorResult Walk(BodyId body, Vec3 horizontal, int steps)
    {
        for (int i = 0; i < steps; ++i) {
            verticalSpeed -= 9.81f * kDt;
            last = world.MoveCharacter(body, Vec3(horizontal.x, verticalSpeed, horizontal.z) * kDt, settings);
        }
        return last;
    }

    Vec3 Position(BodyId body) { return world.GetTransform(body).position; }
};

TEST_F(CharacterMotor, StandsStillOnFlatGroundWithoutJitter)
{
    Floor();
    BodyId player = Character({0, 2, 0});
    Walk(player, {0, 0, 0}, 50);
    ASSERT_TRUE(last.grounded);
    float y = Position(player).y;
    EXPECT_NEAR(y, kStandingY, 0.005f);
    // Ten seconds more: the unreset vertical speed reaches 100 m/s, the body does not move.
    for (int i = 0; i < 500; ++i) {
        Walk(player, {0, 0, 0}, 1);
        ASSERT_TRUE(last.grounded);
        ASSERT_TRUE(last.hitBelow);
        ASSERT_NEAR(Position(player).y, y, 1e-4);
        ASSERT_NEAR(Position(player).x, 0, 1e-5);
    }
}

TEST_F(CharacterMotor, LandsAndReportsGrounded)
{
    Floor();
    BodyId player = Character({0, 6, 0});
    int airborneSteps = 0;
    while (airborneSteps < 200 && !Walk(player, {0, 0, 0}, 1).grounded)
        ++airborneSteps;
    // Falling 5 m takes about one second.
    EXPECT_NEAR(airborneSteps, 50, 3);
    EXPECT_NEAR(Position(player).y, kStandingY, 0.005f);
    EXPECT_TRUE(last.hitBelow);
    EXPECT_FALSE(last.hitSides);
}

TEST_F(CharacterMotor, JumpStopsAtTheCeilingAndFallsBack)
{
    Floor();
    Box({0, 3.5f, 0}, {10, 1, 10}); // ceiling underside at y = 3
    BodyId player = Character({0, kStandingY, 0});
    Walk(player, {0, 0, 0}, 2);
    MotorResult r = world.MoveCharacter(player, {0, 5, 0}, settings);
    EXPECT_TRUE(r.hitAbove);
    EXPECT_FALSE(r.grounded);
    EXPECT_NEAR(Position(player).y, 3 - 1 - kSkin, 0.005f);
    EXPECT_NEAR(r.movement.y, 3 - 1 - kSkin - kStandingY, 0.005f);
    verticalSpeed = 0;
    int steps = 0;
    while (steps < 100 && !Walk(player, {0, 0, 0}, 1).grounded)
        ++steps;
    EXPECT_LT(steps, 100);
    EXPECT_NEAR(Position(player).y, kStandingY, 0.005f);
}

TEST_F(CharacterMotor, SingleHugeDownwardMoveStopsOnTheFloor)
{
    struct Case
    {
        const char* what;
        float floorThickness;
        float startY;
        float move;
    };
    const Case cases[] = {
        {"standing, 500 m down", 1, kStandingY, -500},
        {"from 300 m up, 500 m down", 1, 300, -500},
        {"onto a 2 cm slab, 100 km down", 0.02f, 40, -100000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PhysicsWorld w;
        BodyDesc floor;
        floor.shape.size = {20, c.floorThickness, 20};
        floor.position = {0, -c.floorThickness / 2, 0};
        w.CreateBody(floor);
        BodyDesc cap;
        cap.shape.type = ShapeType::Capsule;
        cap.motion = MotionType::Kinematic;
        cap.position = {0, c.startY, 0};
        BodyId player = w.CreateBody(cap);
        MotorResult r = w.MoveCharacter(player, {0, c.move, 0});
        EXPECT_TRUE(r.grounded);
        EXPECT_NEAR(w.GetTransform(player).position.y, kStandingY, 0.005f);
        EXPECT_NEAR(r.movement.y, kStandingY - c.startY, 0.005f);
    }
}

TEST_F(CharacterMotor, LongHorizontalMoveStopsAtAThinWall)
{
    Floor(200);
    Box({0, 1.5f, 50}, {10, 3, 0.05f});
    BodyId player = Character({0, kStandingY, 0});
    MotorResult r = world.MoveCharacter(player, {0, 0, 500}, settings);
    EXPECT_TRUE(r.hitSides);
    float z = Position(player).z;
    EXPECT_LE(z, 50 - 0.025f - 0.5f);
    EXPECT_GT(z, 50 - 0.025f - 0.5f - 2 * kSkin);
    // Diagonally, through the wall's end region, the same.
    r = world.MoveCharacter(player, {3, 0, 300}, settings);
    EXPECT_LE(Position(player).z, 50 - 0.025f - 0.5f);
}

TEST_F(CharacterMotor, WalksAlongAWallAndAwayFromItAgain)
{
    Floor();
    Box({2.5f, 1.5f, 0}, {1, 3, 60}); // wall face at x = 2
    BodyId player = Character({0, kStandingY, 0});
    Walk(player, {0, 0, 0}, 5);
    // Into the wall at 45 degrees for two seconds: the run along it keeps its full speed.
    bool touched = false;
    for (int i = 0; i < 100; ++i) {
        Walk(player, {5, 0, 5}, 1);
        touched |= last.hitSides;
        ASSERT_LE(Position(player).x, 2 - 0.5f + 1e-4f);
        ASSERT_TRUE(last.grounded);
    }
    EXPECT_TRUE(touched);
    EXPECT_NEAR(Position(player).x, 2 - 0.5f - kSkin, 0.01f);
    EXPECT_NEAR(Position(player).z, 10, 0.1f);
    EXPECT_NEAR(Position(player).y, kStandingY, 0.005f);
    // Not stuck: walking off at an angle leaves the wall at once.
    float x = Position(player).x;
    Walk(player, {-5, 0, 5}, 10);
    EXPECT_NEAR(Position(player).x, x - 1, 0.01f);
    EXPECT_FALSE(last.hitSides);
}

TEST_F(CharacterMotor, StopsInACornerWithoutShaking)
{
    Floor();
    Box({2.5f, 1.5f, 0}, {1, 3, 10}); // face at x = 2
    Box({0, 1.5f, 2.5f}, {10, 3, 1}); // face at z = 2
    BodyId player = Character({0, kStandingY, 0});
    Walk(player, {5, 0, 5}, 50);
    Vec3 settled = Position(player);
    EXPECT_NEAR(settled.x, 2 - 0.5f - kSkin, 0.01f);
    EXPECT_NEAR(settled.z, 2 - 0.5f - kSkin, 0.01f);
    for (int i = 0; i < 50; ++i) {
        Walk(player, {5, 0, 5}, 1);
        ASSERT_LT(glm::distance(Position(player), settled), 1e-3f);
    }
}

TEST_F(CharacterMotor, ClimbsAStepButNotAWall)
{
    Floor();
    Box({0, 0.125f, 5}, {4, 0.25f, 6}); // a 25 cm step from z = 2
    Box({10, 0.25f, 5}, {4, 0.5f, 6});  // a 50 cm ledge from z = 2, above the 30 cm step height
    BodyId low = Character({0, kStandingY, 0});
    BodyId high = Character({10, kStandingY, 0});
    Walk(low, {0, 0, 0}, 5);
    Walk(high, {0, 0, 0}, 5);
    verticalSpeed = 0;
    for (int i = 0; i < 60; ++i)
        Walk(low, {0, 0, 3}, 1);
    EXPECT_GT(Position(low).z, 3.2f);
    EXPECT_NEAR(Position(low).y, 0.25f + kStandingY, 0.01f);
    EXPECT_TRUE(last.grounded);
    verticalSpeed = 0;
    for (int i = 0; i < 60; ++i)
        Walk(high, {0, 0, 3}, 1);
    EXPECT_LE(Position(high).z, 2 - 0.5f);
    EXPECT_NEAR(Position(high).y, kStandingY, 0.01f);
    EXPECT_TRUE(last.hitSides);
}

TEST_F(CharacterMotor, WalksUpAndDownStairsStayingGrounded)
{
    Floor();
    for (int i = 0; i < 10; ++i) // 20 cm risers, 40 cm treads, from z = 2
        Box({0, 0.1f * float(i + 1), 2.2f + 0.4f * float(i) + 2}, {3, 0.2f * float(i + 1), 4});
    BodyId player = Character({0, kStandingY, 0});
    Walk(player, {0, 0, 0}, 5);
    int airborne = 0;
    for (int i = 0; i < 150; ++i) {
        Walk(player, {0, 0, 3}, 1);
        airborne += last.grounded ? 0 : 1;
    }
    EXPECT_NEAR(Position(player).y, 2 + kStandingY, 0.01f);
    EXPECT_EQ(airborne, 0);
    airborne = 0;
    for (int i = 0; i < 150; ++i) {
        Walk(player, {0, 0, -3}, 1);
        airborne += last.grounded ? 0 : 1;
    }
    EXPECT_NEAR(Position(player).y, kStandingY, 0.01f);
    EXPECT_EQ(airborne, 0);
}

TEST_F(CharacterMotor, WalksUpGentleSlopesAndStopsAtSteepOnes)
{
    Floor();
    // Ramps rising towards +z from z = 2, made of boxes tilted about x.
    auto ramp = [&](float x, float degrees) {
        float length = 20;
        Quat tilt = AngleAxis(-degrees, kRight); // negative pitch tilts the forward axis up
        Vec3 forward = Rotate(tilt, kForward);
        Vec3 up = Rotate(tilt, kUp);
        Vec3 centre = Vec3(x, 0, 2) + forward * (length / 2) - up * 0.5f;
        return Box(centre, {4, 1, length}, MotionType::Static, 0, false, 0, tilt);
    };
    ramp(0, 30);
    ramp(10, 60);
    BodyId gentle = Character({0, kStandingY, 0});
    BodyId steep = Character({10, kStandingY, 0});
    Walk(gentle, {0, 0, 0}, 5);
    Walk(steep, {0, 0, 0}, 5);
    verticalSpeed = 0;
    Walk(gentle, {0, 0, 4}, 100); // 8 m
    EXPECT_GT(Position(gentle).y, kStandingY + 2.5f);
    EXPECT_TRUE(last.grounded);
    verticalSpeed = 0;
    float highest = 0;
    for (int i = 0; i < 100; ++i) {
        Walk(steep, {0, 0, 4}, 1);
        highest = std::max(highest, Position(steep).y);
    }
    // It may touch the foot of the slope but never climbs it.
    EXPECT_LT(highest, kStandingY + 0.3f);
    EXPECT_LT(Position(steep).z, 2.0f);
}

TEST_F(CharacterMotor, SlidesDownASteepSlope)
{
    Quat tilt = AngleAxis(-60, kRight);
    Vec3 up = Rotate(tilt, kUp);
    Box(Vec3(0, 0, 0) - up * 0.5f, {4, 1, 20}, MotionType::Static, 0, false, 0, tilt);
    // Standing on the slope's surface, 1 m (along it) above its middle.
    Vec3 onSurface = Rotate(tilt, kForward) * 1.0f + up * (0.5f + kSkin);
    BodyId player = Character(onSurface + Vec3(0, 0.5f, 0));
    Walk(player, {0, 0, 0}, 1);
    Vec3 before = Position(player);
    Walk(player, {0, 0, 0}, 25);
    Vec3 after = Position(player);
    EXPECT_FALSE(last.grounded);
    EXPECT_LT(after.y, before.y - 0.3f);
    EXPECT_LT(after.z, before.z - 0.1f); // down the slope, not into it
    // Still on the surface, not inside the slab.
    float height = glm::dot(after - Vec3(0, 0.5f, 0) - up * 0.0f, up);
    EXPECT_GT(height, 0.5f);
}

TEST_F(CharacterMotor, RidesAKinematicPlatformOnlyWhenAsked)
{
    for (bool ride : {false, true}) {
        SCOPED_TRACE(ride ? "riding" : "not riding");
        PhysicsWorld w;
        BodyDesc p;
        p.shape.size = {6, 0.5f, 6};
        p.motion = MotionType::Kinematic;
        p.position = {0, -0.25f, 0};
        BodyId platform = w.CreateBody(p);
        BodyDesc c;
        c.shape.type = ShapeType::Capsule;
        c.motion = MotionType::Kinematic;
        c.position = {0, kStandingY, 0};
        BodyId player = w.CreateBody(c);
        MotorSettings s;
        s.ridePlatforms = ride;
        float v = 0;
        ASSERT_TRUE(w.MoveCharacter(player, {0, -0.01f, 0}, s).grounded);
        for (int i = 0; i < 50; ++i) { // the platform moves 1 m along x and rises 0.5 m
            w.SetTransform(platform, {0.02f * float(i + 1), -0.25f + 0.01f * float(i + 1), 0}, Identity());
            w.Step(kDt);
            v -= 9.81f * kDt;
            // The owner turns the body as the player looks around; that must not lose the ride.
            w.SetTransform(player, w.GetTransform(player).position, FromEuler({0, 3.0f * float(i), 0}));
            MotorResult r = w.MoveCharacter(player, {0, v * kDt, 0}, s);
            ASSERT_TRUE(r.grounded);
            EXPECT_EQ(r.ground, platform);
        }
        Vec3 pos = w.GetTransform(player).position;
        EXPECT_NEAR(pos.x, ride ? 1.0f : 0.0f, 0.01f);
        // Rising, the platform lifts the body either way.
        EXPECT_NEAR(pos.y, 0.5f + kStandingY, 0.02f);
    }
}

TEST_F(CharacterMotor, IsPushedOutOfABodyThatClosesOnIt)
{
    Floor();
    BodyId player = Character({0, kStandingY, 0});
    Walk(player, {0, 0, 0}, 2);
    // A door slides shut 20 cm into the capsule.
    Box({0.8f, 1.5f, 0}, {0.6f, 3, 4}, MotionType::Kinematic); // face at x = 0.5 - 0.2 ... 0.3
    Walk(player, {0, 0, 0}, 1);
    EXPECT_LE(Position(player).x, 0.5f - 0.5f + 1e-3f);
    EXPECT_NEAR(Position(player).y, kStandingY, 0.01f);
}

TEST_F(CharacterMotor, WalksOnATriangleMeshFloor)
{
    // A 40 x 40 m floor of 800 triangles at y = 0.
    std::vector<Vec3> vertices;
    std::vector<std::uint32_t> indices;
    const int n = 20;
    for (int z = 0; z <= n; ++z)
        for (int x = 0; x <= n; ++x)
            vertices.push_back({-20 + 2.0f * float(x), 0, -20 + 2.0f * float(z)});
    for (int z = 0; z < n; ++z)
        for (int x = 0; x < n; ++x) {
            std::uint32_t i = std::uint32_t(z * (n + 1) + x);
            indices.insert(indices.end(), {i, i + std::uint32_t(n + 1), i + 1, i + 1,
                                           i + std::uint32_t(n + 1), i + std::uint32_t(n + 2)});
        }
    BodyDesc d;
    d.shape.type = ShapeType::TriangleMesh;
    d.shape.vertices = vertices;
    d.shape.indices = indices;
    ASSERT_TRUE(world.CreateBody(d).IsValid());
    BodyId player = Character({0.3f, 100, 0.7f});
    MotorResult r = world.MoveCharacter(player, {0, -500, 0}, settings);
    EXPECT_TRUE(r.grounded);
    EXPECT_NEAR(Position(player).y, kStandingY, 0.005f);
    Walk(player, {4, 0, 3}, 100); // 10 m across the triangles' edges
    EXPECT_TRUE(last.grounded);
    EXPECT_NEAR(Position(player).x, 8.3f, 0.05f);
    EXPECT_NEAR(Position(player).y, kStandingY, 0.005f);
}

TEST_F(CharacterMotor, RandomMovesNeverEndInsideTheLevelOrOutsideTheRoom)
{
    // A closed room with pillars, turned crates, a ramp and thin walls; thousands of moves of
    // every length and direction. The capsule (on its own layer) must never end overlapping
    // the level or outside the room.
    const int kLevel = 0, kPlayer = 1;
    Box({0, -0.5f, 0}, {12, 1, 12});
    Box({0, 4.5f, 0}, {12, 1, 12});
    Box({-6.5f, 2, 0}, {1, 4, 12});
    Box({6.5f, 2, 0}, {1, 4, 12});
    Box({0, 2, -6.5f}, {12, 4, 1});
    Box({0, 2, 6.5f}, {12, 4, 1});
    Box({2, 2, 2}, {0.6f, 4, 0.6f});
    Box({-2, 0.4f, 3}, {0.8f, 0.8f, 0.8f}, MotionType::Static, kLevel, false, 0, FromEuler({0, 30, 0}));
    Box({3, 0.3f, -3}, {1.5f, 0.6f, 1.5f}, MotionType::Static, kLevel, false, 0, FromEuler({0, 60, 0}));
    Box({-3, 0.5f, -2}, {3, 0.2f, 1.5f}, MotionType::Static, kLevel, false, 0, FromEuler({0, 0, 25}));
    Box({0, 2, -2}, {4, 4, 0.02f}); // a 2 cm partition
    Box({4, 1.5f, 4}, {0.05f, 3, 3});
    BodyId player = Character({0, kStandingY, 0}, kPlayer);
    const std::uint32_t levelOnly = 1u << kLevel;

    std::mt19937 rng(11);
    std::uniform_real_distribution<float> unit(-1, 1);
    std::uniform_real_distribution<float> logLength(-2, 2.5f); // 1 cm .. 300 m
    for (int i = 0; i < 3000; ++i) {
        Vec3 dir(unit(rng), unit(rng) * 0.7f, unit(rng));
        if (glm::length(dir) < 0.05f)
            continue;
        Vec3 move = glm::normalize(dir) * std::pow(10.0f, logLength(rng));
        world.MoveCharacter(player, move, settings);
        Vec3 p = Position(player);
        SCOPED_TRACE(i);
        ASSERT_LT(std::fabs(p.x), 6 - 0.5f + 1e-3f);
        ASSERT_LT(std::fabs(p.z), 6 - 0.5f + 1e-3f);
        ASSERT_GT(p.y, 1 - 1e-3f);
        ASSERT_LT(p.y, 4 - 1 + 1e-3f);
        // The capsule, as spheres along its axis, 1 cm slimmer (Bullet rounds box edges by its
        // 1 cm margin): nothing of the level inside.
        for (float along = -0.5f; along <= 0.5f; along += 0.125f)
            ASSERT_TRUE(world.OverlapSphere(p + Vec3(0, along, 0), 0.5f - 0.01f, levelOnly).empty())
                << "at " << p.x << " " << p.y << " " << p.z;
    }
}

TEST_F(CharacterMotor, RefusesBodiesThatAreNotCharacterCapsules)
{
    BodyId crate = Box({0, 0, 0}, {1, 1, 1}, MotionType::Kinematic);
    BodyId ball = Sphere({5, 0, 0}, 0.5f);
    EXPECT_EQ(world.MoveCharacter(crate, {1, 0, 0}).movement, Vec3(0));
    EXPECT_EQ(world.MoveCharacter(ball, {1, 0, 0}).movement, Vec3(0));
    EXPECT_EQ(world.GetTransform(crate).position, Vec3(0));
    BodyId player = Character({10, 0, 0});
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(world.MoveCharacter(player, {nan, 0, 0}).movement, Vec3(0));
    EXPECT_EQ(world.GetTransform(player).position, Vec3(10, 0, 0));
    world.SetEnabled(player, false);
    EXPECT_EQ(world.MoveCharacter(player, {1, 0, 0}).movement, Vec3(0));
    EXPECT_EQ(world.GetTransform(player).position, Vec3(10, 0, 0));
}

} // namespace fs::test
