// Trigger and collision messages delivered to the components of both objects.

#include "ServiceScene.h"

using namespace fs;
using namespace fs::test;

namespace {

using Events = std::vector<std::string>;

/// A trigger zone 2 m wide and tall centred at z = 5, and a walker coming from z = 0, each with
/// a ContactLog.
struct TriggerWalk : ServiceScene
{
    // These are plain pointers into the current scene. They go stale when a test destroys the
    // object behind them, and each SetUp points them at a fresh scene.
    BoxCollider* zone = nullptr;
    ContactLog* zoneLog = nullptr;
    Walk* walker = nullptr;
    ContactLog* walkerLog = nullptr;

    void SetUp() override
    {
        // The base call comes first because it creates the engine and scene that Box and Walker
        // build into.
        ServiceScene::SetUp();
        // Centre z = 5 and size 2 put the faces at z = 4 and z = 6, with the bottom at y = 0 where
        // the walker's feet are.
        zone = Box("Zone", {0, 1, 5}, {2, 2, 2}, 0, /*trigger*/ true);
        zoneLog = zone->Object().AddComponent<ContactLog>();
        walker = Walker("Walker", {0, 0, 0});
        walker->Object().SetTag("Player");
        walkerLog = walker->Object().AddComponent<ContactLog>();
    }

    /// Walks at 10 cm a frame until its feet are at z (metres) or it is gone, then stands.
    void WalkTo(float z)
    {
        // A message handler may destroy the walker during Frames, so the Ref is tested before each
        // use of the pointer.
        Ref<Walk> alive(walker);
        // The margin is half a step, so rounding in the summed steps costs no extra one: for z =
        // 5, 4.9 walks on and about 5.0 stops. The limit of 200 steps, 20 m, ends the loop if
        // something blocks the walker.
        for (int i = 0; i < 200 && alive && walker->Object().Position().z < z - 0.05f; ++i) {
            walker->perFrame = {0, 0, 0.1f};
            Frames(1);
        }
        if (alive)
            walker->perFrame = Vec3(0);
        Frames(2);
    }
};

} // namespace

TEST_F(TriggerWalk, WalkingInAndOutGivesOneEnterAndOneExitToBothSides)
{
    WalkTo(5);
    EXPECT_EQ(zoneLog->events, (Events{"enter Walker"}));
    EXPECT_EQ(walkerLog->events, (Events{"enter Zone"}));
    // The walk goes on from z = 5, so it crosses the far face at z = 6.
    WalkTo(10);
    EXPECT_EQ(zoneLog->events, (Events{"enter Walker", "exit Walker"}));
    EXPECT_EQ(walkerLog->events, (Events{"enter Zone", "exit Zone"}));
    Frames(20);
    EXPECT_EQ(zoneLog->events.size(), 2u);
}

TEST_F(TriggerWalk, DeactivatingTheWalkerInsideGivesTheTriggerTheExit)
{
    WalkTo(5);
    // The object is inactive but not destroyed, so the zone's note has no "(gone)".
    walker->Object().SetActive(false);
    Frames(2);
    EXPECT_EQ(zoneLog->events, (Events{"enter Walker", "exit Walker"}));
    // An inactive object hears nothing.
    EXPECT_EQ(walkerLog->events, (Events{"enter Zone"}));

    // Waking up inside the zone counts as a new contact. The walker missed the exit, so its log
    // shows two enters in a row.
    walker->Object().SetActive(true);
    Frames(2);
    EXPECT_EQ(zoneLog->events, (Events{"enter Walker", "exit Walker", "enter Walker"}));
    EXPECT_EQ(walkerLog->events, (Events{"enter Zone", "enter Zone"}));
}

TEST_F(TriggerWalk, DisablingTheColliderAloneGivesBothObjectsTheExit)
{
    WalkTo(5);
    // The motor is the walker's collider. Its object stays active, so the walker's own log hears
    // this exit.
    walker->GetComponent<CharacterMotor>()->SetEnabled(false);
    Frames(2);
    EXPECT_EQ(zoneLog->events, (Events{"enter Walker", "exit Walker"}));
    EXPECT_EQ(walkerLog->events, (Events{"enter Zone", "exit Zone"}));
    // The zone goes off before the motor comes back, so the two are not enabled together and no
    // enter follows until the zone returns.
    zone->SetEnabled(false);
    walker->GetComponent<CharacterMotor>()->SetEnabled(true);
    Frames(2);
    EXPECT_EQ(zoneLog->events.size(), 2u);
    zone->SetEnabled(true);
    Frames(2);
    EXPECT_EQ(zoneLog->events, (Events{"enter Walker", "exit Walker", "enter Walker"}));
}

TEST_F(TriggerWalk, RemovingTheWalkerInsideGivesTheTriggerAnExitWithAStandIn)
{
    enum class How
    {
        AtTheEndOfTheFrame,
        AtOnce,
        AtOnceFromTheTriggersOwnEnter,
        OnlyItsCollider
    };
    for (How how :
         {How::AtTheEndOfTheFrame, How::AtOnce, How::AtOnceFromTheTriggersOwnEnter, How::OnlyItsCollider}) {
        SCOPED_TRACE(int(how));
        // Each way of removal needs an untouched scene. The calls stay balanced, as gtest runs
        // SetUp before the test body and TearDown after it.
        TearDown();
        SetUp();
        std::string tagSeen;
        // Notes the state of the other side while the exit is being delivered. The same text is
        // expected when only the collider goes, so even then other.Object() is not the walker's
        // living object.
        struct TagOnExit : Component
        {
            // Has no initial value, so it must be set before an exit can arrive.
            std::string* seen;
            void OnTriggerExit(Collider& other) override
            {
                *seen = other.Object().Tag() + (Ref<Collider>(&other) ? "" : " gone") +
                        (other.Object().IsDestroyed() ? " object gone" : "");
            }
        };
        zone->Object().AddComponent<TagOnExit>()->seen = &tagSeen;
        // ContactLog writes its note before calling onEnter, so the enter is on record although
        // the walker dies within that message.
        if (how == How::AtOnceFromTheTriggersOwnEnter)
            zoneLog->onEnter = [&](Collider& other) { GetScene().DestroyImmediate(&other.Object()); };
        // In the case that destroys from the enter message, the walker is already gone when this
        // returns, so the branches below leave that case out.
        WalkTo(5);
        if (how == How::AtTheEndOfTheFrame)
            GetScene().Destroy(&walker->Object());
        else if (how == How::AtOnce)
            GetScene().DestroyImmediate(&walker->Object());
        else if (how == How::OnlyItsCollider)
            GetScene().Destroy(walker->GetComponent<CharacterMotor>());
        Frames(3);
        EXPECT_EQ(zoneLog->events, (Events{"enter Walker", "exit Walker (gone)"}));
        // The stand-in keeps the removed object's tag, so tag tests still work.
        EXPECT_EQ(tagSeen, "Player gone object gone");
        // In the other cases walkerLog was destroyed along with its object and must not be read.
        if (how == How::OnlyItsCollider) {
            // The walker's object stays and its components hear of the exit.
            EXPECT_EQ(walkerLog->events, (Events{"enter Zone", "exit Zone"}));
        }
        Frames(3);
        EXPECT_EQ(zoneLog->events.size(), 2u);
        EXPECT_EQ(physics->ColliderCount(), 1u);
    }
}

TEST_F(TriggerWalk, MovingTheWalkerToALayerThatIgnoresTheTriggerGivesTheExit)
{
    constexpr int kPlayer = 8, kTrigger = 14;
    // The matrix is set in both directions: bit 14 in row 8 and bit 8 in row 14.
    engine->World().ignoreLayers[kPlayer] |= 1u << kTrigger;
    engine->World().ignoreLayers[kTrigger] |= 1u << kPlayer;
    physics->OnSceneBuilt(GetScene()); // takes the layer matrix, as each scene build does
    // The walker is still on layer 0 here, so the contact can open before the layer change closes
    // it.
    zone->Object().SetLayer(kTrigger);
    WalkTo(5);
    walker->Object().SetLayer(kPlayer);
    Frames(2);
    EXPECT_EQ(zoneLog->events, (Events{"enter Walker", "exit Walker"}));
    EXPECT_EQ(walkerLog->events, (Events{"enter Zone", "exit Zone"}));
    walker->Object().SetLayer(0);
    Frames(2);
    EXPECT_EQ(zoneLog->events, (Events{"enter Walker", "exit Walker", "enter Walker"}));
}

TEST_F(TriggerWalk, ReshapingTheTriggerAroundTheWalkerKeepsTheContactOpenUntilItLeaves)
{
    WalkTo(5);
    // The zone now spans z = 3 to 7, and then 3.5 to 6.5 at size 3. The walker at z = 5 is inside
    // both, so neither change may produce an exit and a new enter.
    zone->SetSize({4, 4, 4});
    Frames(2);
    zone->SetSize({3, 3, 3});
    Frames(2);
    EXPECT_EQ(zoneLog->events, (Events{"enter Walker"}));
    zone->SetCenter({0, 0, 10}); // the box moves away from the walker
    Frames(2);
    EXPECT_EQ(zoneLog->events, (Events{"enter Walker", "exit Walker"}));
}

TEST_F(TriggerWalk, CollidersMadeAndRemovedInsideContactMessagesStayCorrect)
{
    // On the first touch the zone puts a second trigger round the walker and removes itself.
    zoneLog->onEnter = [this](Collider& other) {
        // Position is at the feet, so the cube is centred 1 m above them and reaches 1.5 m to each
        // side, enclosing the walker from the start.
        BoxCollider* late = Box("Late", other.Object().Position() + Vec3(0, 1, 0), {3, 3, 3}, 0, true);
        late->Object().AddComponent<ContactLog>();
        GetScene().DestroyImmediate(&zone->Object());
    };
    WalkTo(5);
    Frames(3);
    EXPECT_EQ(walkerLog->events, (Events{"enter Zone", "exit Zone (gone)", "enter Late"}));
    // Looked up by name, since the pointer was local to the handler. From here zone and zoneLog
    // are stale.
    GameObject* late = GetScene().Find("Late");
    ASSERT_NE(late, nullptr);
    EXPECT_EQ(late->GetComponent<ContactLog>()->events, (Events{"enter Walker"}));
    WalkTo(9);
    EXPECT_EQ(walkerLog->events, (Events{"enter Zone", "exit Zone (gone)", "enter Late", "exit Late"}));
}

TEST_F(ServiceScene, CollidersOfOneObjectNeverTouchEachOther)
{
    // A player carrying a solid box and a pickup sphere of its own besides its motor.
    Walk* player = Walker("Player", {0, 0, 0});
    GameObject& o = player->Object();
    o.AddComponent<BoxCollider>()->SetCenter({0, 1, 0});
    o.AddComponent<SphereCollider>()->SetTrigger(true);
    auto* log = o.AddComponent<ContactLog>();
    // Twenty frames of 0.05 m make the 1 m expected below.
    player->perFrame = {0, 0, 0.05f};
    Frames(20);
    EXPECT_NEAR(o.Position().z, 1.0f, 1e-3f); // never held back by its own box
    EXPECT_TRUE(log->events.empty());
}

TEST_F(ServiceScene, FallingBoxHitsAStaticOneAndBothHearOfItWithTheirOwnNormal)
{
    BoxCollider* ground = Box("Ground", {0, -0.5f, 0}, {10, 1, 10});
    auto* groundLog = ground->Object().AddComponent<ContactLog>();
    // Built inactive, so collider, body and log are all in place when the crate wakes.
    GameObject* crate = Inactive("Crate", {0, 2, 0});
    crate->AddComponent<BoxCollider>();
    auto* rb = crate->AddComponent<RigidBody>();
    auto* crateLog = crate->AddComponent<ContactLog>();
    crate->SetActive(true);
    // Two seconds at 0.02 s a frame, enough for the 1.5 m drop and a rest on the ground, during
    // which no second hit may be reported.
    Frames(100);

    // ASSERT rather than EXPECT, because collisions[0] below exists only if a hit was logged.
    ASSERT_EQ(crateLog->events, (Events{"hit Ground"}));
    ASSERT_EQ(groundLog->events, (Events{"hit Crate"}));
    const Collision& onCrate = crateLog->collisions[0];
    EXPECT_EQ(onCrate.collider, ground);
    EXPECT_EQ(onCrate.rigidBody, nullptr);
    // The normal points towards the object that receives the message: up for the crate, down for
    // the ground.
    EXPECT_NEAR(onCrate.normal.y, 1, 1e-3f);
    ASSERT_GE(onCrate.contactCount, 1);
    // The contact points should lie on the ground's top face, at -0.5 + 0.5 = 0.
    for (int i = 0; i < onCrate.contactCount; ++i)
        EXPECT_NEAR(onCrate.GetContact(i).point.y, 0, 0.05f);
    const Collision& onGround = groundLog->collisions[0];
    EXPECT_EQ(onGround.gameObject, crate);
    EXPECT_EQ(onGround.rigidBody, rb);
    EXPECT_NEAR(onGround.normal.y, -1, 1e-3f);
}
