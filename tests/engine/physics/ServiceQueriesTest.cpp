// Ray casts and overlaps through the PhysicsService, on colliders built as components.

#include "ServiceScene.h"

#include <limits>

using namespace fs;
using namespace fs::test;

namespace {

constexpr Vec3 kAlongZ{0, 0, 1};

/// Moves its object to `target` in its first Update, as a door script would.
class MoveOnce : public Component
{
public:
    Vec3 target{0};
    bool done = false;
    void Update() override
    {
        if (!done)
            Object().SetPosition(target);
        done = true;
    }
};

} // namespace

TEST_F(ServiceScene, RayHitsTheNearerOfTwoBoxesAndReportsItsObject)
{
    BoxCollider* nearBox = Box("Near", {0, 0, 5}, {1, 1, 1});
    Box("Far", {0, 0, 10}, {1, 1, 1});

    RaycastHit hit = Ray({0, 0, 0}, kAlongZ * 3.0f); // not unit length
    ASSERT_NE(hit.collider, nullptr);
    EXPECT_EQ(hit.collider, nearBox);
    EXPECT_EQ(hit.object->Name(), "Near");
    EXPECT_EQ(hit.rigidBody, nullptr);
    EXPECT_NEAR(hit.distance, 4.5f, 1e-4f);
    EXPECT_NEAR(hit.point.z, 4.5f, 1e-4f);
    EXPECT_NEAR(hit.normal.z, -1, 1e-4f);

    EXPECT_EQ(RayHitName({0, 0, 20}, -kAlongZ), "Far");
    EXPECT_EQ(RayHitName({0, 0, 0}, kAlongZ, 4.4f), "nothing");
    EXPECT_TRUE(physics->RayCast({0, 0, 0}, kAlongZ, 100, LayerMask::Everything(), nullptr));
}

TEST_F(ServiceScene, RayPassesMaskedLayersAndTriggersAsSet)
{
    constexpr int kTriggers = 14;
    Box("Zone", {0, 0, 5}, {1, 1, 1}, kTriggers, /*trigger*/ true);
    Box("Wall", {0, 0, 10}, {1, 1, 1});
    struct Case
    {
        const char* what;
        LayerMask mask;
        bool worldSetting;
        TriggerQuery triggers;
        const char* expected;
    } cases[] = {
        {"triggers stop rays by default", LayerMask::Everything(), true, TriggerQuery::UseWorldSetting,
         "Zone"},
        {"the world setting lets rays through", LayerMask::Everything(), false, TriggerQuery::UseWorldSetting,
         "Wall"},
        {"a ray may ignore triggers itself", LayerMask::Everything(), true, TriggerQuery::Ignore, "Wall"},
        {"a ray may hit triggers itself", LayerMask::Everything(), false, TriggerQuery::Hit, "Zone"},
        {"a masked layer is passed", LayerMask{~(1u << kTriggers)}, true, TriggerQuery::Hit, "Wall"},
        {"an empty mask hits nothing", LayerMask{}, true, TriggerQuery::Hit, "nothing"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        physics->queriesHitTriggers = c.worldSetting;
        EXPECT_EQ(RayHitName({0, 0, 0}, kAlongZ, 100, c.mask, c.triggers), c.expected);
    }
}

TEST_F(ServiceScene, RayReportsTheRigidBodyOfTheColliderHitAndAChildsOwnObject)
{
    GameObject* crate = Inactive("Crate", {0, 0, 5});
    auto* box = crate->AddComponent<BoxCollider>();
    auto* rb = crate->AddComponent<RigidBody>();
    rb->useGravity = false;
    GameObject* handle = GetScene().CreateObject("Handle", crate);
    handle->SetLocalPosition({0, 2, 0});
    handle->AddComponent<SphereCollider>()->SetRadius(0.05f);
    crate->SetActive(true);
    physics->SyncTransforms();

    RaycastHit hit = Ray({0, 0, 0}, kAlongZ);
    EXPECT_EQ(hit.collider, box);
    EXPECT_EQ(hit.rigidBody, rb);
    EXPECT_EQ(hit.object, crate);
    EXPECT_EQ(rb->DrivenCollider(), box);

    // A collider on a child is a body of its own: the ray reports the child.
    hit = Ray({0, 2, 0}, kAlongZ);
    EXPECT_EQ(hit.object, handle);
    EXPECT_EQ(hit.rigidBody, nullptr);

    // It follows the body in the same tick that moves it (10 cm a tick here).
    rb->SetVelocity({5, 0, 0});
    Frames(10);
    EXPECT_NEAR(crate->Position().x, 1, 1e-3f);
    EXPECT_EQ(RayHitName({1, 2, 0}, kAlongZ), "Handle");
}

TEST_F(ServiceScene, RayFindsAColliderWhereAScriptMovedItsObject)
{
    GameObject* door = Inactive("Door", {0, 0, 5});
    door->AddComponent<BoxCollider>();
    door->AddComponent<MoveOnce>()->target = {3, 0, 5};
    door->SetActive(true);

    Frames(1); // the script moves the door in this frame's Update
    // Queries see the world as the last tick left it, until the next tick or a sync.
    EXPECT_EQ(RayHitName({0, 0, 0}, kAlongZ), "Door");
    physics->SyncTransforms();
    EXPECT_EQ(RayHitName({3, 0, 0}, kAlongZ), "Door");
    EXPECT_EQ(RayHitName({0, 0, 0}, kAlongZ), "nothing");

    // Without the sync, the next physics tick pushes the move.
    door->SetPosition({-3, 0, 5});
    Frames(1);
    EXPECT_EQ(RayHitName({-3, 0, 0}, kAlongZ), "Door");
    EXPECT_EQ(RayHitName({3, 0, 0}, kAlongZ), "nothing");
}

TEST_F(ServiceScene, BoxColliderReshapedAtRunTimeChangesWhatRaysHit)
{
    BoxCollider* body = Box("Enemy", {0, 1, 5}, {1, 2, 1});
    const Vec3 chest{0, 1.5f, 0};
    ASSERT_EQ(RayHitName(chest, kAlongZ), "Enemy");

    // A dead enemy's box is reshaped: rays see it at once, and it stays so over the ticks.
    body->SetCenter({0, -0.9f, 0});
    body->SetSize({1, 0.2f, 1});
    EXPECT_EQ(RayHitName(chest, kAlongZ), "nothing");
    EXPECT_EQ(RayHitName({0, 0.15f, 0}, kAlongZ), "Enemy");
    Frames(2);
    EXPECT_EQ(RayHitName(chest, kAlongZ), "nothing");
    EXPECT_EQ(RayHitName({0, 0.15f, 0}, kAlongZ), "Enemy");

    // Reshaped and then moved in one frame: the tick takes both.
    body->SetSize({1, 4, 1});
    body->Object().SetPosition({2, 1, 5});
    Frames(1);
    EXPECT_EQ(RayHitName({2, 1.9f, 0}, kAlongZ), "Enemy"); // the box reaches 2.1 m up now
    EXPECT_EQ(RayHitName({0, 0.15f, 0}, kAlongZ), "nothing");
}

TEST_F(ServiceScene, TriggerFlagSetAtRunTimeLetsRaysThroughAtOnce)
{
    physics->queriesHitTriggers = false;
    BoxCollider* gate = Box("Gate", {0, 1, 5}, {2, 2, 1});
    ASSERT_EQ(RayHitName({0, 1, 0}, kAlongZ), "Gate");
    gate->SetTrigger(true);
    EXPECT_TRUE(gate->IsTrigger());
    EXPECT_EQ(RayHitName({0, 1, 0}, kAlongZ), "nothing");
    Frames(1);
    EXPECT_EQ(RayHitName({0, 1, 0}, kAlongZ), "nothing");
    gate->SetTrigger(false);
    EXPECT_EQ(RayHitName({0, 1, 0}, kAlongZ), "Gate");
}

TEST_F(ServiceScene, ColliderTheWorldRefusesTakesNoPartUntilAScriptMendsIt)
{
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    GameObject* crate = Inactive("Crate", {0, 0, 5});
    auto* box = crate->AddComponent<BoxCollider>();
    box->SetSize({1, kNaN, 1});
    crate->SetActive(true);
    Frames(2);
    EXPECT_FALSE(box->InWorld());
    EXPECT_EQ(RayHitName({0, 0, 0}, kAlongZ), "nothing");

    box->SetSize({1, 1, 1});
    Frames(1);
    EXPECT_TRUE(box->InWorld());
    EXPECT_EQ(RayHitName({0, 0, 0}, kAlongZ), "Crate");

    // A bad size given later is refused and the last good shape kept.
    box->SetSize({kNaN, 1, 1});
    EXPECT_EQ(RayHitName({0, 0, 0}, kAlongZ), "Crate");
    crate->SetPosition({kNaN, 0, 0});
    Frames(1);
    EXPECT_EQ(RayHitName({0, 0, 0}, kAlongZ), "Crate");
}

TEST_F(ServiceScene, ObjectScaleScalesTheShapeAlsoWhenItChanges)
{
    GameObject* ball = Inactive("Ball", {0, 0, 5});
    ball->SetLocalScale({2, 2, 2});
    ball->AddComponent<SphereCollider>(); // radius 0.5 x 2
    ball->SetActive(true);
    GameObject* slab = Inactive("Slab", {10, 0, 5});
    slab->SetLocalScale({2, 1, 1});
    auto* box = slab->AddComponent<BoxCollider>();
    box->SetCenter({1, 0, 0}); // 2 m to the side once scaled: x from 11 to 13
    slab->SetActive(true);

    EXPECT_EQ(RayHitName({0, 0.9f, 0}, kAlongZ), "Ball");
    EXPECT_EQ(RayHitName({10.5f, 0, 0}, kAlongZ), "nothing");
    EXPECT_EQ(RayHitName({12.9f, 0, 0}, kAlongZ), "Slab");

    ball->SetLocalScale({1, 1, 1});
    Frames(1);
    EXPECT_EQ(RayHitName({0, 0.9f, 0}, kAlongZ), "nothing");
    EXPECT_EQ(RayHitName({0, 0.4f, 0}, kAlongZ), "Ball");
}

TEST_F(ServiceScene, OverlapSphereFindsTheTouchingCollidersInTheOrderTheyWereMade)
{
    constexpr int kPickups = 12;
    BoxCollider* c = Box("C", {1.2f, 0, 0}, {1, 1, 1});
    BoxCollider* a = Box("A", {-1.2f, 0, 0}, {1, 1, 1});
    Box("B", {3, 0, 0}, {1, 1, 1});
    BoxCollider* pickup = Box("Pickup", {0, 1.2f, 0}, {1, 1, 1}, kPickups, /*trigger*/ true);

    std::vector<Collider*> expected{c, a, pickup};
    EXPECT_EQ(physics->OverlapSphere({0, 0, 0}, 1, LayerMask::Everything()), expected);
    expected = {c, a};
    EXPECT_EQ(physics->OverlapSphere({0, 0, 0}, 1, LayerMask::Only(0)), expected);
    physics->queriesHitTriggers = false;
    EXPECT_EQ(physics->OverlapSphere({0, 0, 0}, 1, LayerMask::Everything()), expected);
    expected = {c, a, pickup};
    EXPECT_EQ(physics->OverlapSphere({0, 0, 0}, 1, LayerMask::Everything(), TriggerQuery::Hit), expected);
    EXPECT_TRUE(physics->OverlapSphere({0, 0, 0}, 0.6f, LayerMask::Everything()).empty());

    // A disabled collider is out of the world.
    a->SetEnabled(false);
    expected = {c};
    EXPECT_EQ(physics->OverlapSphere({0, 0, 0}, 1, LayerMask::Only(0)), expected);
}

TEST_F(ServiceScene, ViewportRayGoesThroughTheCameraObjectsView)
{
    GameObject* camera = Inactive("Camera", {0, 1, 0});
    camera->SetActive(true);
    Box("Ahead", {0, 1, 10}, {1, 1, 1});
    // The top edge of a 60 degree view, 10 m ahead, is tan(30) x 10 above the eye.
    Box("Above", {0, 1 + std::tan(30 * kDegToRad) * 10, 10}, {1, 0.5f, 1});
    Box("Right", {10, 1, 0}, {1, 1, 1});

    auto through = [&](Vec2 viewport) {
        RaycastHit hit;
        bool found =
            physics->RayCastViewport(*camera, 60, 16.0f / 9.0f, viewport, 50, LayerMask::Everything(), &hit);
        return found ? hit.object->Name() : std::string("nothing");
    };
    EXPECT_EQ(through({0.5f, 0.5f}), "Ahead");
    EXPECT_EQ(through({0.5f, 1.0f}), "Above");
    camera->SetEulerAngles({0, 90, 0}); // turned right: forward is +x
    EXPECT_EQ(through({0.5f, 0.5f}), "Right");
}

TEST_F(ServiceScene, RayFromInsideACharacterPassesItsCapsuleAndRaysFromOutsideHitIt)
{
    Walker("Player", {0, 0, 0});
    Box("Wall", {0, 1.6f, 5}, {4, 4, 1});
    EXPECT_EQ(RayHitName({0, 1.6f, 0}, kAlongZ), "Wall"); // from the eyes
    EXPECT_EQ(RayHitName({0, 1, -5}, kAlongZ), "Player");
    EXPECT_EQ(RayHitName({0, 1.6f, 3}, -kAlongZ), "Player");
}

TEST_F(ServiceScene, RayCanReachAnObjectOnlyWhenItPassesWithinItsCollidersBounds)
{
    // A target of two colliders: a box at z = 10 and a ball above it, on one object.
    GameObject* target = Inactive("Target", {0, 0, 10});
    target->AddComponent<BoxCollider>()->SetSize({1, 1, 1});
    auto* ball = target->AddComponent<SphereCollider>();
    ball->SetCenter({0, 3, 0});
    ball->SetRadius(0.5f);
    target->SetActive(true);
    GameObject* bare = Inactive("Bare", {0, 0, 10});
    bare->SetActive(true);
    Box("Wall", {0, 0, 5}, {4, 4, 0.2f});
    Frames(1);

    struct Case
    {
        const char* what;
        Vec3 origin, direction;
        float distance;
        bool reach;
    };
    const Case cases[] = {
        {"straight at the box, behind a wall (reach says nothing of what is in the way)",
         {0, 0, 0},
         kAlongZ,
         20,
         true},
        {"at the ball", {0, 3, 0}, kAlongZ, 20, true},
        {"just short of the box", {0, 0, 0}, kAlongZ, 9.4f, false},
        {"beside both", {2, 0, 0}, kAlongZ, 20, false},
        {"between the box and the ball", {0, 1.6f, 0}, kAlongZ, 20, false},
        {"away from them", {0, 0, 0}, -kAlongZ, 20, false},
        {"slanting up to the ball (direction not unit length)", {0, 0, 0}, Vec3(0, 3, 10) * 2.0f, 20, true},
        {"a ray with no direction is left to the cast", {0, 0, 0}, Vec3(0), 20, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(physics->RayCanReach(*target, c.origin, c.direction, c.distance), c.reach);
        // Wherever reach says no, the ray itself never ends on the target.
        RaycastHit hit = Ray(c.origin, c.direction, c.distance);
        if (!c.reach) {
            EXPECT_NE(hit.object, target);
        }
    }
    EXPECT_FALSE(physics->RayCanReach(*bare, {0, 0, 0}, kAlongZ, 20)) << "no colliders, nothing to meet";
    engine->drawGizmos = true;
    EXPECT_TRUE(physics->RayCanReach(*target, {2, 0, 0}, kAlongZ, 20)) << "drawn rays are all cast";
}
