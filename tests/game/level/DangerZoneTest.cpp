/*
 * Moves bodies in and out of a damaging trigger volume and counts the hits they take at exact
 * frame numbers. Bodies are placed by setting their position, and the next physics tick notices
 * the overlap, so each move is followed by at least one Step. A DamageLog records every hit, while
 * the enemy and the barrel show theirs in their own state. The first hit falls in the frame of
 * entry, and later ones are timed from there.
 */
#include "LevelScene.h"

#include "engine/core/GameObject.h"
#include "game/enemies/Enemy.h"
#include "game/level/DangerZone.h"
#include "game/weapons/ExplosionBarrel.h"

using namespace fs;
using namespace fs::test;

namespace {

constexpr double kFrame = 0.02; // one physics tick per frame

// A 4 x 1 x 4 zone at the origin hurting 10 every half second; bodies stand off to the side
// (x = 10) until a test moves them in.
class Hazard : public LevelScene
{
protected:
    Hazard()
    {
        BoxCollider* volume = Box("Acid", {0, 0.5f, 0}, {4, 1, 4}, true);
        // Switched off while the zone is added and set up, so that it does not start with default
        // figures.
        volume->Object().SetActive(false);
        zone = volume->Object().AddComponent<DangerZone>();
        zone->damage = 10;
        zone->interval = 0.5f;
        volume->Object().SetActive(true);
    }
    // The volume reaches up to y = 1 and 2 m to each side, so a body centred at 0.9 overlaps it
    // here and is well clear at x = 10.
    static void Enter(Component* body) { body->Object().SetPosition({0, 0.9f, 0}); }
    static void Leave(Component* body) { body->Object().SetPosition({10, 0.9f, 0}); }

    DangerZone* zone = nullptr;
};

TEST_F(Hazard, HurtsAtOnceOnEnteringAndThenEveryInterval)
{
    DamageLog* body = Body("Player", {10, 0.9f, 0});
    Step(2, kFrame);
    EXPECT_EQ(body->Hits(), 0);
    EXPECT_EQ(zone->coll.Get(), zone->GetComponent<Collider>());
    Enter(body);
    Step(1, kFrame);
    EXPECT_EQ(body->Hits(), 1) << "at once";
    EXPECT_EQ(body->damage[0], 10);
    // Counted from the first hit, 24 frames fall just short of the half second and 26 just pass
    // it. The checks stay a frame off the exact moment, where rounding could tip them either way.
    Step(24, kFrame); // 0.48 s later
    EXPECT_EQ(body->Hits(), 1);
    Step(2, kFrame); // 0.52 s
    EXPECT_EQ(body->Hits(), 2);
    Step(25, kFrame); // 1.02 s
    EXPECT_EQ(body->Hits(), 3);
}

TEST_F(Hazard, SteppingOutStopsTheHurtAndSteppingBackInHurtsAtOnce)
{
    DamageLog* body = Body("Player", {10, 0.9f, 0});
    Enter(body);
    Step(5, kFrame);
    Leave(body);
    // 1.2 s outside would have brought two more hits had the routine gone on.
    Step(60, kFrame);
    EXPECT_EQ(body->Hits(), 1) << "nothing while outside";
    Enter(body);
    Step(1, kFrame);
    EXPECT_EQ(body->Hits(), 2);
    Leave(body);
    // Only 0.04 s outside, far less than the interval, so the entry hit does not wait for the old
    // rhythm.
    Step(2, kFrame);
    Enter(body);
    Step(1, kFrame);
    EXPECT_EQ(body->Hits(), 3) << "every entry hurts at once";
}

// An enemy walking out of the acid must not stop the player in it from being hurt.
TEST_F(Hazard, WhenOneOfTwoBodiesLeavesTheOtherIsStillHurt)
{
    DamageLog* player = Body("Player", {10, 0.9f, 0});
    DamageLog* enemy = Body("Enemy", {10, 0.9f, 5});
    Enter(player);
    enemy->Object().SetPosition({1, 0.9f, 1});
    Step(1, kFrame);
    EXPECT_EQ(player->Hits(), 1);
    EXPECT_EQ(enemy->Hits(), 1);
    Step(5, kFrame);
    Leave(enemy);
    // 1.1 s after entry in all, so the player has been hit at 0, 0.5 and 1 s.
    Step(50, kFrame); // one second more
    EXPECT_EQ(enemy->Hits(), 1);
    EXPECT_EQ(player->Hits(), 3) << "the player stays in the acid and keeps being hurt";
}

// The zone follows colliders, not bodies: each one that enters is hurt on its own schedule, so
// both hits land in the same frame.
TEST_F(Hazard, ABodyWithTwoCollidersIsHurtTwicePerInterval)
{
    DamageLog* body = Body("Player", {10, 0.9f, 0});
    body->Object().SetActive(false);
    body->Object().AddComponent<SphereCollider>()->SetRadius(0.3f);
    body->Object().SetActive(true);
    Enter(body);
    Step(1, kFrame);
    EXPECT_EQ(body->Hits(), 2);
    Step(25, kFrame);
    EXPECT_EQ(body->Hits(), 4);
}

TEST_F(Hazard, EnemiesAndBarrelsAreHurtLikeThePlayer)
{
    GameObject* enemyObject = &Box("Brute", {10, 0.9f, 0}, {0.8f, 1.8f, 0.8f})->Object();
    enemyObject->SetActive(false);
    auto* enemy = enemyObject->AddComponent<Enemy>();
    // Set while the object is off, because the enemy takes its starting health from this when it
    // wakes.
    enemy->maxHealth = 100;
    enemyObject->SetActive(true);
    GameObject* barrelObject = &Box("Barrel", {10, 0.5f, 5}, {0.8f, 1, 0.8f})->Object();
    barrelObject->SetActive(false);
    auto* barrel = barrelObject->AddComponent<ExplosionBarrel>();
    barrelObject->SetActive(true);
    Enter(enemy);
    barrelObject->SetPosition({-1, 0.5f, -1});
    Step(1, kFrame);
    EXPECT_EQ(enemy->health, 90);
    EXPECT_TRUE(barrel->exploded);
    Step(25, kFrame);
    EXPECT_EQ(enemy->health, 80);
}

TEST_F(Hazard, ABodyRemovedInsideTheZoneEndsItsRoutineAndTheOthersGoOn)
{
    DamageLog* player = Body("Player", {10, 0.9f, 0});
    DamageLog* gone = Body("Missile", {10, 0.9f, 5});
    Enter(player);
    gone->Object().SetPosition({1, 0.9f, 1});
    Step(1, kFrame);
    // Destroyed while its next hit is still pending. The player's count of three shows that the
    // zone survives this and keeps its rhythm.
    engine.GetScene().Destroy(&gone->Object());
    Step(50, kFrame);
    EXPECT_EQ(player->Hits(), 3);
}

TEST_F(Hazard, DisablingTheZoneEndsTheHurt)
{
    DamageLog* body = Body("Player", {10, 0.9f, 0});
    Enter(body);
    Step(1, kFrame);
    // The body never leaves the volume, so only the disabling can have ended the hits.
    zone->Object().SetActive(false);
    Step(60, kFrame);
    EXPECT_EQ(body->Hits(), 1);
}

} // namespace
