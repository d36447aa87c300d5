/*
 * Drives a physics world in steps of 0.02 s and checks the contact events that each step leaves
 * behind. A test places bodies, moves them by velocity, transform or character motion, calls Step
 * and then reads ContactEvents, which describes the latest step alone: a pair that stays in touch
 * is reported when it starts and not again. In trigger events a is the trigger and b the visitor.
 * Tests with a table build a fresh PhysicsWorld for each case, while the others use the world of
 * the fixture.
 */
#include "PhysicsScene.h"

namespace fs::test {

using Contacts = PhysicsScene;

namespace {

struct Tally
{
    int enters = 0, exits = 0, collisions = 0;
};

// Sums up the events of the latest step. Enters and exits are counted for the given trigger alone,
// but collisions are counted for the whole world, whichever bodies took part.
Tally Count(const PhysicsWorld& world, BodyId trigger)
{
    Tally t;
    for (const ContactEvent& e : world.ContactEvents()) {
        if (e.kind == ContactKind::TriggerEnter && e.a == trigger)
            ++t.enters;
        if (e.kind == ContactKind::TriggerExit && e.a == trigger)
            ++t.exits;
        if (e.kind == ContactKind::CollisionEnter)
            ++t.collisions;
    }
    return t;
}

} // namespace

TEST_F(Contacts, WalkingThroughATriggerEntersOnceAndExitsOnce)
{
    Floor();
    BodyId pickup = Box({0, 1, 5}, {1, 2, 1}, MotionType::Static, 0, true, 42);
    BodyId player = Character({0, 1.05f, 0}, 0, 7);
    int enters = 0, exits = 0, stepOfEnter = -1, stepOfExit = -1;
    for (int step = 0; step < 100; ++step) {
        world.MoveCharacter(player, {0, -0.2f, 0.1f}); // 5 m/s
        world.Step(0.02f);
        for (const ContactEvent& e : world.ContactEvents()) {
            // A character pressed onto the floor at every step raises no CollisionEnter, so the
            // pickup's enter and exit are all that may arrive here. The else branch below relies
            // on that.
            ASSERT_NE(e.kind, ContactKind::CollisionEnter);
            EXPECT_EQ(e.a, pickup);
            EXPECT_EQ(e.b, player);
            EXPECT_EQ(e.userDataA, 42u);
            EXPECT_EQ(e.userDataB, 7u);
            if (e.kind == ContactKind::TriggerEnter) {
                ++enters;
                stepOfEnter = step;
            } else {
                ++exits;
                stepOfExit = step;
            }
        }
    }
    EXPECT_EQ(enters, 1);
    EXPECT_EQ(exits, 1);
    // The capsule front reaches z = 4.5 after 4 m (step 39) and its back leaves z = 5.5 after 6 m.
    EXPECT_NEAR(stepOfEnter, 39, 1);
    // Steps count from 0, so after step n the centre is at 0.1 * (n + 1). Step 39 puts it at 4.0
    // and the front at 4.5; step 59 puts it at 6.0 with the back just on the far face, so the
    // first clear step is about 60.
    EXPECT_NEAR(stepOfExit, 60, 2);
}

TEST_F(Contacts, TriggerPairEndsWhenEitherBodyLeavesTheWorld)
{
    struct Case
    {
        const char* what;
        bool removeTrigger;
        int how; // 0 disable, 1 destroy, 2 layer that no longer collides
    };
    const Case cases[] = {
        {"visitor disabled", false, 0},         {"visitor destroyed", false, 1},
        {"visitor to another layer", false, 2}, {"trigger disabled", true, 0},
        {"trigger destroyed", true, 1},         {"trigger to another layer", true, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PhysicsWorld w;
        w.SetLayersCollide(0, 9, false);
        BodyDesc t;
        t.shape.size = {4, 4, 4};
        t.isTrigger = true;
        t.userData = 1;
        BodyId trigger = w.CreateBody(t);
        BodyDesc v;
        v.shape.type = ShapeType::Sphere;
        v.motion = MotionType::Dynamic;
        v.useGravity = false;
        v.userData = 2;
        // Neither description sets a position, so the two bodies overlap from the first step on.
        BodyId visitor = w.CreateBody(v);
        w.Step(0.02f);
        ASSERT_EQ(w.ContactEvents().size(), 1u);
        EXPECT_EQ(w.ContactEvents()[0].kind, ContactKind::TriggerEnter);
        for (int i = 0; i < 150; ++i)
            w.Step(0.02f); // lets the visitor fall asleep inside: still no exit
        ASSERT_TRUE(w.IsSleeping(visitor));
        ASSERT_TRUE(w.ContactEvents().empty());

        BodyId leaving = c.removeTrigger ? trigger : visitor;
        if (c.how == 0)
            w.SetEnabled(leaving, false);
        else if (c.how == 1)
            w.DestroyBody(leaving);
        else
            w.SetLayer(leaving, 9);
        w.Step(0.02f);
        ASSERT_EQ(w.ContactEvents().size(), 1u);
        const ContactEvent& e = w.ContactEvents()[0];
        EXPECT_EQ(e.kind, ContactKind::TriggerExit);
        EXPECT_EQ(e.a, trigger);
        EXPECT_EQ(e.b, visitor);
        // The user data must still be right when the body was destroyed before this step, so that
        // a listener can tell which visitor or trigger it lost.
        EXPECT_EQ(e.userDataA, 1u);
        EXPECT_EQ(e.userDataB, 2u);
        for (int i = 0; i < 5; ++i) {
            w.Step(0.02f);
            EXPECT_TRUE(w.ContactEvents().empty());
        }
        if (c.how == 0) {
            // Back in the world, the pair starts again.
            w.SetEnabled(leaving, true);
            w.Step(0.02f);
            ASSERT_EQ(w.ContactEvents().size(), 1u);
            EXPECT_EQ(w.ContactEvents()[0].kind, ContactKind::TriggerEnter);
        }
    }
}

TEST_F(Contacts, TriggersSeeBodiesMovedByTheirOwnersAndDynamicOnes)
{
    // A missile: a trigger its owner moves, hitting a static wall; an automatic door: a static
    // trigger a kinematic body walks into; two static bodies that never move: nothing.
    BodyId wall = Box({0, 0, 10}, {4, 4, 0.5f});
    BodyId missile = Sphere({0, 0, 0}, 0.25f, MotionType::Kinematic, 0, true);
    BodyId doorTrigger = Box({20, 0, 0}, {2, 2, 2}, MotionType::Static, 0, true);
    BodyId walker = Box({20, 0, -5}, {1, 1, 1}, MotionType::Kinematic);
    Box({20, -1.5f, 0}, {6, 1, 6}); // floor under the door trigger, touching it: static-static
    BodyId rock = Sphere({30, 5, 0}, 0.5f);
    BodyId pit = Box({30, 0, 0}, {2, 2, 2}, MotionType::Static, 0, true);

    std::vector<std::pair<BodyId, BodyId>> enters;
    // Sixty steps are enough for all three meetings. The missile touches the wall face at z = 9.75
    // once its centre passes 9.5, at step 48. The walker's front reaches the trigger face at z =
    // -1 at about step 35. The rock falls 3.5 m to the top of the pit in about 0.85 s, or 43
    // steps.
    for (int step = 0; step < 60; ++step) {
        world.SetTransform(missile, {0, 0, 0.2f * float(step)}, Identity());
        world.SetTransform(walker, {20, 0, -5 + 0.1f * float(step)}, Identity());
        world.Step(0.02f);
        for (const ContactEvent& e : world.ContactEvents())
            if (e.kind == ContactKind::TriggerEnter)
                enters.emplace_back(e.a, e.b);
    }
    std::vector<std::pair<BodyId, BodyId>> expected{{missile, wall}, {doorTrigger, walker}, {pit, rock}};
    // The pairs start at different steps, so both lists are put in one order before they are
    // compared. Each trigger starts one pair, which makes its index enough as a key.
    std::sort(enters.begin(), enters.end(), [](auto x, auto y) { return x.first.index < y.first.index; });
    std::sort(expected.begin(), expected.end(), [](auto x, auto y) { return x.first.index < y.first.index; });
    EXPECT_EQ(enters, expected);
}

TEST_F(Contacts, StaticBodyMovedByItsOwnerTouchesStaticTriggers)
{
    BodyId trigger = Box({0, 0, 5}, {2, 2, 2}, MotionType::Static, 0, true);
    BodyId moved = Box({0, 0, 0}, {1, 1, 1});
    world.Step(0.02f);
    EXPECT_TRUE(world.ContactEvents().empty());
    // The box then fills z = 4 to 5, inside the trigger's 4 to 6. Moving a static body makes it
    // kinematic, and that lets the pair start: two static bodies raise no event, as the floor
    // under the door trigger shows in the test above.
    world.SetTransform(moved, {0, 0, 4.5f}, Identity());
    EXPECT_EQ(world.Motion(moved), MotionType::Kinematic);
    world.Step(0.02f);
    Tally t = Count(world, trigger);
    EXPECT_EQ(t.enters, 1);
}

TEST_F(Contacts, BodiesThatMovedWhileNothingCouldMeetThemAreMetWhereTheyStandWhenSomethingComes)
{
    // A body that moves while nothing it could touch is there keeps no bounds up to date; what
    // comes later must still find it where it stands, not where it was, awake or asleep (a body
    // asleep is met by moving ones only).
    struct Case
    {
        const char* what;
        bool walkerIsTrigger;
        int waitSteps;        // after the walk, before the newcomer (long enough to fall asleep)
        bool newcomerDynamic; // else a static box: a trigger for a solid walker, solid for a trigger
    };
    const Case cases[] = {
        {"solid walker, a static trigger comes", false, 0, false},
        {"solid walker, a falling sphere comes", false, 0, true},
        {"solid walker asleep, a falling sphere comes", false, 30, true},
        {"trigger walker, a static box comes", true, 0, false},
        {"trigger walker asleep, a falling sphere comes", true, 30, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PhysicsWorld w;
        // A solid walker can meet nothing on a floor; a trigger would meet the floor itself.
        if (!c.walkerIsTrigger) {
            BodyDesc floor;
            floor.shape.type = ShapeType::Box;
            floor.shape.size = {100, 1, 100};
            floor.position = {0, -0.5f, 0};
            w.CreateBody(floor);
        }
        BodyDesc walker;
        walker.shape.type = ShapeType::Box;
        walker.shape.size = {1, 1, 1};
        walker.motion = MotionType::Kinematic;
        walker.layer = 3;
        walker.isTrigger = c.walkerIsTrigger;
        walker.position = {0, 0.5f, 0};
        const BodyId walking = w.CreateBody(walker);
        // Twenty steps of 0.5 m end at z = 10, where the newcomer appears later. Bounds left at
        // the start would be 10 m off, so a stale position cannot pass by luck.
        for (int step = 1; step <= 20; ++step) {
            w.SetTransform(walking, {0, 0.5f, 0.5f * float(step)}, Identity());
            w.Step(0.02f);
        }
        for (int step = 0; step < c.waitSteps; ++step)
            w.Step(0.02f);
        BodyDesc newcomer;
        if (c.newcomerDynamic) {
            newcomer.shape.type = ShapeType::Sphere;
            newcomer.shape.radius = 0.3f;
            newcomer.motion = MotionType::Dynamic;
            // The sphere's underside starts at y = 1.1, 10 cm above the walker's top. It falls
            // that far in about 0.14 s, or some 7 steps, well within the 20 steps below.
            newcomer.position = {0, 1.4f, 10};
        } else {
            newcomer.shape.type = ShapeType::Box;
            newcomer.shape.size = {2, 2, 2};
            // In the static cases exactly one of the two is a trigger. A static box and a
            // kinematic one that are both solid would give no event to wait for.
            newcomer.isTrigger = !c.walkerIsTrigger;
            newcomer.position = {0, 1, 10};
        }
        const BodyId came = w.CreateBody(newcomer);
        bool met = false;
        for (int step = 0; step < 20 && !met; ++step) {
            w.Step(0.02f);
            for (const ContactEvent& e : w.ContactEvents())
                met = met || (e.kind != ContactKind::TriggerExit &&
                              ((e.a == walking && e.b == came) || (e.a == came && e.b == walking)));
        }
        EXPECT_TRUE(met);
    }
}

TEST_F(Contacts, LayerMatrixDecidesWhichPairsTouch)
{
    world.SetLayersCollide(2, 3, false);
    EXPECT_FALSE(world.LayersCollide(3, 2));
    EXPECT_TRUE(world.LayersCollide(2, 2));
    BodyId zone = Box({0, 0, 0}, {4, 4, 4}, MotionType::Static, 2, true);
    Box({0, 0, 0}, {1, 1, 1}, MotionType::Kinematic, 3);
    BodyId seen = Box({1, 0, 0}, {1, 1, 1}, MotionType::Kinematic, 4);
    world.Step(0.02f);
    ASSERT_EQ(world.ContactEvents().size(), 1u);
    EXPECT_EQ(world.ContactEvents()[0].b, seen);
    // Allowing the pair later lets it start.
    world.SetLayersCollide(2, 3, true);
    world.Step(0.02f);
    // The pair with the layer 4 box goes on and is not reported again, so the one enter belongs to
    // the newly allowed layer 3 box.
    Tally t = Count(world, zone);
    EXPECT_EQ(t.enters, 1);
    EXPECT_EQ(t.exits, 0);
}

TEST_F(Contacts, CollisionEnterReportsContactPointsOnTheSurfaceOnce)
{
    BodyId floor = Floor();
    BodyId ball = Sphere({2, 1, 3}, 0.25f);
    int collisions = 0;
    for (int step = 0; step < 200; ++step) {
        world.Step(0.02f);
        for (const ContactEvent& e : world.ContactEvents()) {
            ASSERT_EQ(e.kind, ContactKind::CollisionEnter);
            ++collisions;
            EXPECT_EQ(e.a, floor);
            EXPECT_EQ(e.b, ball);
            ASSERT_GE(e.pointCount, 1);
            EXPECT_NEAR(e.points[0].point.y, 0, 0.02f);
            EXPECT_NEAR(e.points[0].point.x, 2, 0.02f);
            EXPECT_NEAR(e.points[0].point.z, 3, 0.02f);
            EXPECT_NEAR(e.normal.y, -1, 1e-3); // from the ball towards the floor
        }
    }
    EXPECT_EQ(collisions, 1);
}

TEST_F(Contacts, NearMissIsNoCollision)
{
    // A rocket flying along a wall 3 mm clear of it, and past a pillar 3 mm clear.
    world.SetGravity({0, 0, 0});
    Box({0, 0, 10}, {40, 4, 1}); // face at z = 9.5
    Box({0, 0, 5}, {1, 4, 1});   // pillar, faces at x = +-0.5
    // The centre at z = 9.397 and a radius of 0.1 put the sphere's edge at 9.497, 3 mm short of
    // the wall. The other sphere passes the pillar with its edge at x = 0.503. So small a gap must
    // still not count as touching.
    BodyId along = Sphere({-15, 0, 9.5f - 0.103f}, 0.1f);
    BodyId past = Sphere({0.603f, 0, 0}, 0.1f);
    world.SetLinearVelocity(along, {20, 0, 0});
    world.SetLinearVelocity(past, {0, 0, 20});
    for (int step = 0; step < 20; ++step) {
        world.Step(0.02f);
        EXPECT_TRUE(world.ContactEvents().empty()) << "step " << step;
    }
    // In 20 steps, or 0.4 s, a speed of 20 m/s covers 8 m. Arriving at the full distance shows
    // that the near surfaces did not slow the spheres either.
    EXPECT_NEAR(world.GetTransform(along).position.x, -7, 0.01f);
    EXPECT_NEAR(world.GetTransform(past).position.z, 8, 0.01f);
}

TEST_F(Contacts, RocketHittingAWallReportsTheImpactPoint)
{
    world.SetGravity({0, 0, 0});
    BodyId wall = Box({0, 1, 10}, {6, 4, 0.2f});
    BodyId rocket = Sphere({0.5f, 1.2f, 0}, 0.1f);
    // At 40 m/s the sphere moves 0.8 m per step, so its centre would stand at 9.6 after 12 steps
    // and at 10.4 after 13. The wall fills 9.9 to 10.1 and neither place touches it: testing end
    // positions alone would miss the hit.
    world.SetLinearVelocity(rocket, {0, 0, 40});
    // Points into the world's event list. The loop ends with the step that sets it, so no later
    // Step can replace the list before the checks below read it.
    const ContactEvent* hit = nullptr;
    for (int step = 0; step < 30 && !hit; ++step) {
        world.Step(0.02f);
        for (const ContactEvent& e : world.ContactEvents())
            if (e.kind == ContactKind::CollisionEnter)
                hit = &e;
    }
    ASSERT_NE(hit, nullptr);
    EXPECT_EQ(hit->a, wall);
    EXPECT_EQ(hit->b, rocket);
    EXPECT_NEAR(hit->points[0].point.z, 9.9f, 0.03f);
    EXPECT_NEAR(hit->points[0].point.x, 0.5f, 0.03f);
    EXPECT_NEAR(hit->points[0].point.y, 1.2f, 0.03f);
}

} // namespace fs::test
