/*
 * Places bodies in a world and checks what rays and sphere overlaps find among them. Almost all
 * the tests query without stepping the world, so a change of place, layer or enabled state has to
 * count for the very next query. A ray gives the nearest hit that its mask and trigger rule let
 * through, with a normal facing back along the ray; an overlap lists the bodies it touches in the
 * order they were created. One large test compares both with a plain check of every box.
 */
#include "PhysicsScene.h"

#include <random>

namespace fs::test {

using PhysicsQueries = PhysicsScene;

TEST_F(PhysicsQueries, RayHitsTheNearerOfTwoBoxes)
{
    // The far box is created first, so a search that returned the first body it met rather than
    // the nearest would fail. The near face is at z = 5 - 1 = 4.
    BodyId far = Box({0, 0, 10}, {2, 2, 2}, MotionType::Static, 0, false, 2);
    BodyId near = Box({0, 0, 5}, {2, 2, 2}, MotionType::Static, 0, false, 1);
    auto hit = world.RayCast({0, 0, 0}, {0, 0, 1}, 100);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->body, near);
    EXPECT_EQ(hit->userData, 1u);
    EXPECT_NEAR(hit->distance, 4, 1e-4);
    EXPECT_NEAR(hit->point.z, 4, 1e-4);
    EXPECT_NEAR(hit->normal.z, -1, 1e-5);
    // From the other side the far one is nearer.
    hit = world.RayCast({0, 0, 20}, {0, 0, -1}, 100);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->body, far);
}

TEST_F(PhysicsQueries, RayStopsAtMaxDistanceAndIgnoresWhatIsBehind)
{
    Box({0, 0, 5}, {2, 2, 2});
    EXPECT_FALSE(world.RayCast({0, 0, 0}, {0, 0, 1}, 3.99f));
    EXPECT_TRUE(world.RayCast({0, 0, 0}, {0, 0, 1}, 4.01f));
    EXPECT_FALSE(world.RayCast({0, 0, 0}, {0, 0, -1}, 100));
}

TEST_F(PhysicsQueries, RayPassesThroughMaskedLayersAndWhenAskedThroughTriggers)
{
    BodyId wallOnLayer3 = Box({0, 0, 3}, {2, 2, 0.2f}, MotionType::Static, 3);
    BodyId trigger = Box({0, 0, 5}, {2, 2, 0.2f}, MotionType::Static, 0, true);
    BodyId wall = Box({0, 0, 8}, {2, 2, 0.2f});
    const std::uint32_t notLayer3 = kAllLayers & ~(1u << 3);

    struct Case
    {
        const char* what;
        std::uint32_t mask;
        TriggerQuery triggers;
        bool worldHitsTriggers;
        BodyId expected;
    };
    // The bodies stand in a row at z = 3, 5 and 8, so the expected body tells how many the ray
    // passed through. UseWorldSetting takes the world's choice, while Ignore and Hit override it.
    const Case cases[] = {
        {"every layer", kAllLayers, TriggerQuery::UseWorldSetting, true, wallOnLayer3},
        {"layer 3 masked, triggers stop rays", notLayer3, TriggerQuery::UseWorldSetting, true, trigger},
        {"world setting ignores triggers", notLayer3, TriggerQuery::UseWorldSetting, false, wall},
        {"query ignores triggers", notLayer3, TriggerQuery::Ignore, true, wall},
        {"query hits triggers against the world setting", notLayer3, TriggerQuery::Hit, false, trigger},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The setting stays in the shared world after a round, so every case sets it anew.
        world.SetQueriesHitTriggers(c.worldHitsTriggers);
        auto hit = world.RayCast({0, 0, 0}, {0, 0, 1}, 100, c.mask, c.triggers);
        ASSERT_TRUE(hit);
        EXPECT_EQ(hit->body, c.expected);
    }
    EXPECT_FALSE(world.RayCast({0, 0, 0}, {0, 0, 1}, 100, 1u << 7));

    // Layers change at run time, also for the static level already in its tree.
    world.SetQueriesHitTriggers(true);
    world.SetLayer(wall, 7);
    world.SetLayer(wallOnLayer3, 0);
    auto hit = world.RayCast({0, 0, 0}, {0, 0, 1}, 100, 1u << 7);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->body, wall);
    hit = world.RayCast({0, 0, 0}, {0, 0, 1}, 100, notLayer3);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->body, wallOnLayer3);
}

TEST_F(PhysicsQueries, RayFindsMovingAndStaticBodiesAlike)
{
    Box({0, 0, 10}, {2, 2, 2});
    BodyId door = Box({0, 0, 20}, {2, 2, 0.2f}, MotionType::Kinematic);
    // Moved without a step, the door must be hit at its new place at once: its face is at 6 - 0.1
    // = 5.9, in front of the static box's face at 9.
    world.SetTransform(door, {0, 0, 6}, Identity());
    BodyId ball = Sphere({0, 0, 4}, 0.5f, MotionType::Dynamic);
    auto hit = world.RayCast({0, 0, 0}, {0, 0, 1}, 100);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->body, ball);
    EXPECT_NEAR(hit->distance, 3.5f, 1e-4);
    world.SetEnabled(ball, false);
    hit = world.RayCast({0, 0, 0}, {0, 0, 1}, 100);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->body, door);
    EXPECT_NEAR(hit->distance, 5.9f, 1e-4);
}

TEST_F(PhysicsQueries, RayStartingInsideABodyDoesNotHitIt)
{
    // An enemy's eyes sit inside its own box; a camera inside the player's capsule.
    Box({0, 0, 0}, {2, 2, 2});
    Character({0, 0, 0});
    Sphere({0, 0, 0}, 1.5f, MotionType::Kinematic);
    BodyId wall = Box({0, 0, 10}, {4, 4, 1});
    // The ray starts inside three shapes of different kinds. It must report neither their near
    // sides, which are behind it, nor their far sides ahead of it.
    auto hit = world.RayCast({0, 0, 0}, {0, 0, 1}, 100);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->body, wall);
}

TEST_F(PhysicsQueries, RayReportsTheFaceOfRotatedBoxesCapsulesAndMeshes)
{
    // A box turned 45 degrees about y presents an edge, then a face at 45 degrees.
    BodyId turned = Box({0, 0, 10}, {2, 2, 2}, MotionType::Static, 0, false, 0, FromEuler({0, 45, 0}));
    auto hit = world.RayCast({0.5f, 0, 0}, {0, 0, 1}, 100);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->body, turned);
    // At x = 0 the ray would meet the edge at 10 - sqrt(2), about 8.59. Half a metre to the side,
    // the 45 degree face lies 0.5 farther back, which gives 9.09.
    EXPECT_NEAR(hit->distance, 10 - std::sqrt(2.0f) + 0.5f, 1e-3);
    EXPECT_NEAR(hit->normal.x, std::sqrt(0.5f), 1e-3);
    EXPECT_NEAR(hit->normal.z, -std::sqrt(0.5f), 1e-3);

    BodyId capsule = Character({10, 0, 0});
    hit = world.RayCast({10, 5, 0}, {0, -1, 0}, 100);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->body, capsule);
    EXPECT_NEAR(hit->point.y, 1, 1e-4);
    hit = world.RayCast({5, 0.2f, 0}, {1, 0, 0}, 100);
    ASSERT_TRUE(hit);
    EXPECT_NEAR(hit->point.x, 9.5f, 1e-4);

    // A single triangle seen from either side.
    const Vec3 vertices[] = {{-1, 0, 20}, {1, 0, 20}, {0, 2, 20}};
    const std::uint32_t indices[] = {0, 1, 2};
    BodyDesc d;
    d.shape.type = ShapeType::TriangleMesh;
    d.shape.vertices = vertices;
    d.shape.indices = indices;
    d.position = {20, 0, 0};
    BodyId mesh = world.CreateBody(d);
    ASSERT_TRUE(mesh.IsValid());
    // For side 1 the ray starts at z = 15 and flies towards +z; for side -1 it starts at z = 25
    // and flies back. The normal must face the ray each time, although the order of the indices
    // stays the same.
    for (float side : {-1.0f, 1.0f}) {
        hit = world.RayCast({20, 0.5f, 20 - 5 * side}, {0, 0, side}, 100);
        ASSERT_TRUE(hit);
        EXPECT_EQ(hit->body, mesh);
        EXPECT_NEAR(hit->distance, 5, 1e-4);
        EXPECT_NEAR(hit->normal.z, -side, 1e-5);
    }
}

TEST_F(PhysicsQueries, ViewportRayGoesThroughTheCentreAndTheCorners)
{
    CameraPose camera;
    camera.position = {0, 1.5f, 0};
    camera.rotation = FromEuler({0, 90, 0}); // facing +x
    camera.verticalFov = 90;
    camera.aspect = 2;
    Vec3 centre = ViewportRayDirection(camera, {0.5f, 0.5f});
    EXPECT_NEAR(centre.x, 1, 1e-5);
    // Top right: up by tan(45) and right (camera right is -z here) by 2 tan(45).
    Vec3 corner = ViewportRayDirection(camera, {1, 1});
    Vec3 expected = glm::normalize(Vec3(1, 1, -2));
    EXPECT_NEAR(glm::distance(corner, expected), 0, 1e-5);

    BodyId target = Box({10, 1.5f, 0}, {1, 1, 1});
    auto hit = world.RayCastViewport(camera, {0.5f, 0.5f}, 20);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->body, target);
    EXPECT_FALSE(world.RayCastViewport(camera, {0.5f, 0.5f}, 9));
}

TEST_F(PhysicsQueries, SphereOverlapFindsExactlyTheBodiesTouchingIt)
{
    // Around a sphere of radius 2 at the origin.
    BodyId inside = Box({0, 0, 0}, {0.5f, 0.5f, 0.5f});
    BodyId touchingFace = Box({2.5f, 0, 0}, {1, 1, 1});          // face at x = 2
    BodyId cornerOutside = Box({2, 2, 0}, {1, 1, 1});            // nearest corner (1.5, 1.5): 2.12 away
    BodyId cornerInside = Box({1.8f, 1.8f, 0}, {1.2f, 1.2f, 1}); // nearest corner (1.2, 1.2): 1.70 away
    BodyId ballOutside = Sphere({0, 0, 2.6f}, 0.5f);             // 0.1 m clear
    BodyId ballTouching = Sphere({0, 0, -2.4f}, 0.5f);
    BodyId capsuleOutside = Character({1.9f, 0, 1.9f}); // axis 2.69 away, radius 0.5: 0.19 clear
    BodyId capsuleTouching = Character({-2.3f, 0, 0});
    BodyId trigger = Box({0, -2.2f, 0}, {1, 1, 1}, MotionType::Static, 0, true);
    BodyId otherLayer = Box({0, 1, 0}, {0.5f, 0.5f, 0.5f}, MotionType::Static, 5);
    (void)cornerOutside;
    (void)ballOutside;
    (void)capsuleOutside;

    auto ids = [](const std::vector<OverlapHit>& hits) {
        std::vector<BodyId> out;
        for (const OverlapHit& h : hits)
            out.push_back(h.body);
        return out;
    };
    // The lists are compared element by element, so the creation order matters as well. The box
    // whose face just reaches x = 2 is expected: a gap of exactly 0 counts as touching.
    std::vector<BodyId> expected{inside, touchingFace, cornerInside, ballTouching, capsuleTouching, trigger};
    EXPECT_EQ(ids(world.OverlapSphere({0, 0, 0}, 2, ~(1u << 5))), expected);
    expected = {inside, touchingFace, cornerInside, ballTouching, capsuleTouching};
    EXPECT_EQ(ids(world.OverlapSphere({0, 0, 0}, 2, ~(1u << 5), TriggerQuery::Ignore)), expected);
    expected = {otherLayer};
    EXPECT_EQ(ids(world.OverlapSphere({0, 0, 0}, 2, 1u << 5)), expected);
}

TEST_F(PhysicsQueries, SphereOverlapListsBodiesInCreationOrderWhateverTheirKind)
{
    BodyId a = Sphere({0.5f, 0, 0}, 0.2f, MotionType::Dynamic);
    BodyId b = Box({0, 0.5f, 0}, {0.2f, 0.2f, 0.2f});
    BodyId c = Box({0, 0, 0.5f}, {0.2f, 0.2f, 0.2f}, MotionType::Kinematic);
    BodyId d = Box({-0.5f, 0, 0}, {0.2f, 0.2f, 0.2f});
    world.Step(0.02f); // builds the static tree: b and d move into it
    auto hits = world.OverlapSphere({0, 0, 0}, 1);
    ASSERT_EQ(hits.size(), 4u);
    EXPECT_EQ(hits[0].body, a);
    EXPECT_EQ(hits[1].body, b);
    EXPECT_EQ(hits[2].body, c);
    EXPECT_EQ(hits[3].body, d);
}

namespace {

// Reference ray test against one box: the slab test in the box's own frame. Returns the entry
// distance, or infinity (also when the ray starts inside).
float ReferenceRayBox(Vec3 origin, Vec3 dir, Vec3 centre, Vec3 size, Quat rotation, float maxDistance)
{
    // In its own frame the box reaches from -half to half on each axis. A rotation keeps lengths,
    // so distances found here hold in the world too, as long as dir has length 1.
    Quat inv = glm::inverse(rotation);
    Vec3 o = inv * (origin - centre);
    Vec3 d = inv * dir;
    Vec3 half = size * 0.5f;
    float enter = -kInfinity, exit = kInfinity;
    for (int i = 0; i < 3; ++i) {
        // A ray parallel to a slab crosses neither of its faces, and dividing by a near-zero d
        // would be meaningless. It misses if it starts outside the slab; otherwise the slab sets
        // no limit.
        if (std::fabs(d[i]) < 1e-12f) {
            if (o[i] < -half[i] || o[i] > half[i])
                return kInfinity;
            continue;
        }
        // The two swap when d is negative, hence the min and max. The ray is in the box from the
        // last entry to the first exit: with half = 1, a start at -5 and d = 1, they are 4 and 6.
        float t1 = (-half[i] - o[i]) / d[i], t2 = (half[i] - o[i]) / d[i];
        enter = std::max(enter, std::min(t1, t2));
        exit = std::min(exit, std::max(t1, t2));
    }
    // A negative entry means that the box is behind the origin or around it. Both count as misses,
    // as they do for RayCast.
    if (enter > exit || enter < 0 || enter > maxDistance)
        return kInfinity;
    return enter;
}

} // namespace

TEST_F(PhysicsQueries, QueriesAgreeWithTestingEveryBodyOneByOne)
{
    // Hundreds of random boxes, some turned, some moving, against a brute-force check of each.
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> pos(-20, 20), size(0.2f, 4), angle(0, 360), unit(-1, 1);
    struct Placed
    {
        Vec3 centre, size;
        Quat rotation;
    };
    std::vector<Placed> placed;
    std::vector<BodyId> ids;
    for (int i = 0; i < 300; ++i) {
        Placed p{{pos(rng), pos(rng), pos(rng)},
                 {size(rng), size(rng), size(rng)},
                 i % 3 == 0 ? FromEuler({angle(rng), angle(rng), 0}) : Identity()};
        placed.push_back(p);
        ids.push_back(Box(p.centre, p.size, i % 5 == 0 ? MotionType::Kinematic : MotionType::Static, 0, false,
                          0, p.rotation));
    }
    for (int r = 0; r < 500; ++r) {
        SCOPED_TRACE(r);
        Vec3 origin{pos(rng), pos(rng), pos(rng)};
        Vec3 dir{unit(rng), unit(rng), unit(rng)};
        if (glm::length(dir) < 0.1f)
            continue;
        dir = glm::normalize(dir);
        // The runner-up is kept to recognise ties. A miss gives infinity, which is not less than
        // infinity, so best stays -1 when no box is hit.
        float bestDistance = kInfinity, secondDistance = kInfinity;
        int best = -1;
        for (std::size_t i = 0; i < placed.size(); ++i) {
            float t = ReferenceRayBox(origin, dir, placed[i].centre, placed[i].size, placed[i].rotation, 60);
            if (t < bestDistance) {
                secondDistance = bestDistance;
                bestDistance = t;
                best = int(i);
            } else if (t < secondDistance) {
                secondDistance = t;
            }
        }
        auto hit = world.RayCast(origin, dir, 60);
        ASSERT_EQ(hit.has_value(), best >= 0);
        if (hit) {
            EXPECT_NEAR(hit->distance, bestDistance, 1e-3);
            // When two boxes are hit within 1 mm of each other, rounding may put either first, so
            // only the distance is compared. With a single hit the second distance is infinite and
            // the body is checked.
            if (secondDistance - bestDistance > 1e-3f) {
                EXPECT_EQ(hit->body, ids[best]);
            }
        }

        Vec3 centre{pos(rng), pos(rng), pos(rng)};
        float radius = size(rng);
        std::vector<BodyId> expected;
        for (std::size_t i = 0; i < placed.size(); ++i) {
            // Clamping the centre to the box gives the nearest point of the box; its distance from
            // the centre, less the radius, is the gap. A centre inside the box clamps to itself,
            // which gives -radius.
            Vec3 local = glm::inverse(placed[i].rotation) * (centre - placed[i].centre);
            Vec3 half = placed[i].size * 0.5f;
            float gap = glm::distance(local, glm::clamp(local, -half, half)) - radius;
            if (std::fabs(gap) < 1e-4f)
                continue; // grazing: float rounding may go either way; not worth a flaky test
            if (gap <= 0)
                expected.push_back(ids[i]);
        }
        std::vector<BodyId> got;
        // Grazing boxes were left out of expected, so they have to be left out of the result in
        // the same way, or a correct answer would count as wrong.
        for (const OverlapHit& h : world.OverlapSphere(centre, radius)) {
            bool grazing = false;
            for (std::size_t i = 0; i < placed.size(); ++i) {
                if (ids[i] != h.body)
                    continue;
                Vec3 local = glm::inverse(placed[i].rotation) * (centre - placed[i].centre);
                Vec3 half = placed[i].size * 0.5f;
                grazing = std::fabs(glm::distance(local, glm::clamp(local, -half, half)) - radius) < 1e-4f;
            }
            if (!grazing)
                got.push_back(h.body);
        }
        EXPECT_EQ(got, expected);
    }
}

TEST_F(PhysicsQueries, BadQueriesFindNothingAndDoNotCrash)
{
    Box({0, 0, 5}, {2, 2, 2});
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_FALSE(world.RayCast({nan, 0, 0}, {0, 0, 1}, 10));
    EXPECT_FALSE(world.RayCast({0, 0, 0}, {0, 0, 0}, 10));
    EXPECT_FALSE(world.RayCast({0, 0, 0}, {0, nan, 1}, 10));
    EXPECT_FALSE(world.RayCast({0, 0, 0}, {0, 0, 1}, nan));
    EXPECT_FALSE(world.RayCast({0, 0, 0}, {0, 0, 1}, -1));
    // The box's face is in the way at z = 4, so it is the bad argument that makes the calls above
    // find nothing. An infinite range is allowed.
    EXPECT_TRUE(world.RayCast({0, 0, 0}, {0, 0, 1}, kInfinity));
    EXPECT_TRUE(world.OverlapSphere({0, 0, 5}, nan).empty());
    EXPECT_TRUE(world.OverlapSphere({0, 0, 5}, -1).empty());
    // A radius of 0 is valid and asks which bodies contain the point.
    EXPECT_EQ(world.OverlapSphere({0, 0, 5}, 0).size(), 1u);
}

} // namespace fs::test
