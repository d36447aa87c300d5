// What an enemy sees, hears and feels: the sight test's cone and rays, a shot heard from any
// state, the player's touch, and the eyes that turn toward where the enemy walks.

#include "EnemyScene.h"
#include "game/Messages.h"

using namespace fs;
using namespace fs::test;

namespace {

class Perception : public EnemyScene
{
protected:
    /// An enemy at the origin looking along +z, eyes that do not turn by themselves.
    void SetUp() override
    {
        Build({0, 0, 10});
        e = MakeEnemy("Grunt", {0, 0, 0});
        Create();
    }
    bool Sees(Vec3 playerAt)
    {
        PutPlayer(playerAt);
        return e.states->EnemySpotted();
    }
    EnemyParts e;
};

TEST_F(Perception, TheSightTestSeesThePlayerInsideTheConeAndRecordsWhereItStands)
{
    EXPECT_TRUE(Sees({1, 0, 10}));
    EXPECT_EQ(e.states->chaseTarget.Get(), player);
    EXPECT_EQ(e.states->lastKnownPosition, Vec3(1, 0, 10)) << "the player's origin, not the point of impact";
}

TEST_F(Perception, TheConeAndTheRangeDecideWhatIsSeen)
{
    struct Case
    {
        const char* what;
        float viewAngle;
        int patrolRange;
        Vec3 player;
        bool seen;
    };
    const Case cases[] = {
        {"straight ahead", 90, 30, {0, 0, 10}, true},
        {"exactly on the edge of a 180-degree cone", 180, 30, {10, 0, 0}, false},
        {"just inside the edge", 180, 30, {10, 0, 0.05f}, true},
        {"outside a 90-degree cone", 90, 30, {8, 0, 6}, false},
        {"half a degree inside a 60-degree cone", 60, 30, {4.924f, 0, 8.704f}, true},   // 29.5 degrees
        {"half a degree outside a 60-degree cone", 60, 30, {5.075f, 0, 8.616f}, false}, // 30.5 degrees
        {"half a degree inside a 120-degree cone", 120, 30, {8.616f, 0, 5.075f}, true}, // 59.5 degrees
        {"half a degree outside it", 120, 30, {8.704f, 0, 4.924f}, false},              // 60.5 degrees
        {"inside the cone but farther than the rays reach", 90, 8, {0, 0, 10}, false},
        {"just within reach", 90, 11, {0, 0, 10}, true},
        {"a cone of 0 degrees never sees", 0, 30, {0, 0, 10}, false},
        {"exactly behind, with a full 360-degree cone", 360, 30, {0, 0, -10}, false},
        {"behind, with a cone above 360 degrees", 400, 30, {0, 0, -10}, true},
        {"far above the eyes' level (the cone is three-dimensional)", 90, 30, {0, 12, 4}, false},
        {"as far above, with a wide cone", 170, 30, {0, 12, 4}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        e.states->viewAngle = c.viewAngle;
        e.states->patrolRange = c.patrolRange;
        e.states->chaseTarget = nullptr;
        EXPECT_EQ(Sees(c.player), c.seen);
        EXPECT_EQ(e.states->chaseTarget.Get() == player, c.seen) << "only a success sets the target";
    }
}

TEST_F(Perception, AWallHidesThePlayerAndTheEnemyKeepsWhatItLastSaw)
{
    ASSERT_TRUE(Sees({2, 0, 8}));
    // A solid block between the enemy and where the player goes next.
    GameObject* wall = Make("Block");
    wall->SetLayer(kLevelLayer);
    wall->SetPosition({0, 1, 5});
    Add<BoxCollider>(wall)->SetSize({4, 2, 0.5f});
    Create();
    EXPECT_FALSE(Sees({0, 0, 10}));
    EXPECT_EQ(e.states->chaseTarget.Get(), player);
    EXPECT_EQ(e.states->lastKnownPosition, Vec3(2, 0, 8));
}

TEST_F(Perception, SomethingElseNearestOnTheRayHidesThePlayer)
{
    // Another enemy in the line of sight counts when its layer is one the rays meet.
    MakeEnemy("Other", {0, 0, 5});
    Create();
    e.states->raycastMask.bits |= 1u << kEnemyLayer;
    EXPECT_FALSE(Sees({0, 0, 10}));
    e.states->raycastMask.bits &= ~(1u << kEnemyLayer);
    EXPECT_TRUE(Sees({0, 0, 10})) << "off the mask, it is looked through";
}

TEST_F(Perception, WithoutAPlayerTheSightTestAnswersNoAndChangesNothing)
{
    ASSERT_TRUE(Sees({0, 0, 10}));
    player->SetTag("Untagged");
    EXPECT_FALSE(Sees({0, 0, 6}));
    EXPECT_EQ(e.states->lastKnownPosition, Vec3(0, 0, 10));
}

TEST_F(Perception, AHeardShotMakesAnyStateAlertAndSendsTheEnemyToTheShooter)
{
    IEnemyAI* states[] = {e.states->patrolState.get(), e.states->alertState.get(), e.states->chaseState.get(),
                          e.states->attackState.get()};
    e.states->alertState->timer = 0.4f;
    for (IEnemyAI* from : states) {
        SCOPED_TRACE(e.states->CurrentStateName());
        e.states->currentState = from;
        e.object->SendMessage(msg::HiddenShot, Vec3(5, 0, -3));
        EXPECT_EQ(e.states->currentState, e.states->alertState.get());
        EXPECT_EQ(e.states->lastKnownPosition, Vec3(5, 0, -3));
        EXPECT_FLOAT_EQ(e.states->alertState->timer, 0.4f) << "the alert clock is not touched";
    }
}

TEST_F(Perception, TheViewConeShowsAsTwoCyanLinesAboutTheMainObjectsFacing)
{
    e.states->viewAngle = 90;
    e.states->patrolRange = 10;
    // The eyes look elsewhere: the lines still follow the main object.
    e.eyes->SetRotation(AngleAxis(90, kUp));
    engine.drawGizmos = true;
    engine.Debug().EndFrame(1e9);
    engine.GetScene().DrawGizmos();
    std::vector<DebugLine> cyan;
    for (const DebugLine& l : engine.Debug().Lines())
        if (l.color == Color::Cyan())
            cyan.push_back(l);
    ASSERT_EQ(cyan.size(), 2u);
    const float c = 10 * std::sqrt(0.5f);
    for (const DebugLine& l : cyan) {
        // (The agent stands on the navigation mesh, a millimetre above the floor.)
        EXPECT_LT(glm::length(l.from - Vec3(0, 1.5f, 0)), 0.01f);
        EXPECT_NEAR(std::abs(l.to.x), c, 1e-3f);
        EXPECT_NEAR(l.to.z, c, 1e-3f);
        EXPECT_NEAR(l.to.y, l.from.y, 1e-5f) << "level lines";
    }
    EXPECT_NEAR(cyan[0].to.x + cyan[1].to.x, 0, 1e-3f) << "one line either side";
}

class Touch : public EnemyScene
{};

TEST_F(Touch, APlayerWhoBumpsIntoAPatrollingEnemyAlertsItTowardTheOriginAtFirst)
{
    Build({10, 0, 8});
    EnemyParts e = MakeEnemy("Grunt", {10, 0, 10}, 0);
    // A touch volume a little larger than the enemy's box.
    auto* feel = Add<SphereCollider>(e.object);
    feel->SetTrigger(true);
    feel->SetRadius(0.7f);
    feel->SetCenter({0, 0.6f, 0});
    Create();
    Run(0.1f);
    ASSERT_EQ(e.states->currentState, e.states->patrolState.get()) << "the player is behind it, unseen";
    player->GetComponent<CharacterMotor>()->Move({0, 0, 1.2f});
    ASSERT_TRUE(RunUntil([&] { return e.states->currentState != e.states->patrolState.get(); }, 0.2f));
    EXPECT_EQ(e.states->currentState, e.states->alertState.get());
    EXPECT_EQ(e.states->lastKnownPosition, Vec3(0)) << "touch tells nothing of where the player is";
    Step();
    EXPECT_LT(glm::length(e.agent->Destination() - Vec3(0)), 0.2f) << "it heads for the world origin";
}

TEST_F(Touch, OnlyThePlayersTouchCountsAndOnlyOnPatrol)
{
    Build({-10, 0, -10});
    EnemyParts e = MakeEnemy("Grunt", {10, 0, 10});
    auto* feel = Add<SphereCollider>(e.object);
    feel->SetTrigger(true);
    feel->SetRadius(0.7f);
    Create();
    Step();
    GameObject* crate = Make("Crate");
    crate->SetPosition({10, 0.5f, 10.6f});
    Add<BoxCollider>(crate)->SetSize({0.3f, 0.3f, 0.3f});
    Create();
    Run(0.1f);
    EXPECT_EQ(e.states->currentState, e.states->patrolState.get()) << "a crate is not the player";

    e.states->currentState = e.states->chaseState.get();
    e.states->chaseTarget = nullptr;
    e.states->OnTriggerEnter(*player->GetComponent<CharacterMotor>());
    EXPECT_EQ(e.states->currentState, e.states->chaseState.get()) << "a chasing enemy ignores touch";
}

class Eyes : public EnemyScene
{};

TEST_F(Eyes, TheEyesTurnAboutTheVerticalTowardTheDestinationAndNeverTilt)
{
    Build({-15, 0, -15});
    EnemyParts e = MakeEnemy("Grunt", {0, 0, 0}, 0, true);
    e.states->waypoints = {Waypoint({8, 0, 8})};
    Create();
    Run(0.1f);
    const Vec3 f = e.eyes->Forward();
    EXPECT_NEAR(f.y, 0, 1e-5f) << "no tilt down toward the floor";
    const Vec3 toGoal = glm::normalize(Vec3(8, 0, 8) - e.eyes->Position() * Vec3(1, 0, 1));
    EXPECT_GT(glm::dot(f, toGoal), 0.999f);
    EXPECT_LT(glm::length(e.eyes->GetComponent<Vision>()->destination - Vec3(8, 0, 8)), 0.2f);
}

TEST_F(Eyes, TheEyesKeepTheirWorldFacingWhileTheMainObjectTurns)
{
    Build({-15, 0, -15});
    EnemyParts e = MakeEnemy("Grunt", {0, 0, 0}, 0, true);
    e.states->waypoints = {Waypoint({8, 0, 8})};
    Create();
    Run(0.1f);
    const Vec3 before = e.eyes->Forward();
    // A billboard turns the body to the camera every frame; the eyes look where they went.
    e.object->SetRotation(AngleAxis(135, kUp));
    Step();
    EXPECT_GT(glm::dot(e.eyes->Forward(), before), 0.999f);
}

TEST_F(Eyes, AnEnemyWithItsBackToThePlayerDoesNotSeeItOnItsFirstFrame)
{
    // The player stands behind the guard and looks away from it: the billboard turns the guard's
    // main object (and with it the eyes) toward the player before anything else ticks.
    Build({0, 0, -5});
    player->SetRotation(AngleAxis(180, kUp));
    EnemyParts guard = MakeEnemy("Guard", {0, 0, 0}, 0, true, true);
    guard.states->viewAngle = 90;
    Create();
    for (int frame = 0; frame < 5; ++frame) {
        Step();
        EXPECT_EQ(guard.states->CurrentStateName(), "Patrol") << "frame " << frame;
        EXPECT_GT(glm::dot(guard.eyes->Forward(), kForward), 0.999f) << "frame " << frame;
    }
    // It still sees a player in front of it.
    PutPlayer({0, 0, 5});
    Run(0.1f);
    EXPECT_EQ(guard.states->CurrentStateName(), "Chase");
}

TEST_F(Eyes, TheSightTestGivesBackTheFacingOfWhicheverEyesCarryAVisionAtThatMoment)
{
    Build({-15, 0, -15});
    EnemyParts guard = MakeEnemy("Guard", {0, 0, 0}, 0, true);
    GameObject* spare = Make("Spare eyes", guard.object);
    spare->SetLocalPosition({0, 1.5f, 0});
    Add<Vision>(spare);
    Create();
    Run(0.1f);
    const Vec3 away = AngleAxis(120, kUp) * kForward;
    // Turned by hand between frames, as a billboard turns them: does the sight test turn them back?
    auto turnedBack = [&](GameObject* eyes) {
        eyes->SetRotation(AngleAxis(120, kUp));
        guard.states->EnemySpotted();
        return glm::dot(eyes->Forward(), away) < 0.99f;
    };
    EXPECT_TRUE(turnedBack(guard.eyes)) << "eyes with a Vision";
    Vision* look = guard.eyes->GetComponent<Vision>();
    engine.GetScene().Destroy(look);
    Step();
    EXPECT_FALSE(turnedBack(guard.eyes)) << "their Vision removed";
    guard.states->vision = spare;
    EXPECT_TRUE(turnedBack(spare)) << "other eyes, with a Vision of their own";
    guard.states->vision = guard.eyes;
    EXPECT_FALSE(turnedBack(guard.eyes)) << "back to the first, still without one";
    guard.eyes->SetRotation(Identity()); // the new one starts with the facing they have
    guard.eyes->AddComponent<Vision>();
    Step();
    EXPECT_TRUE(turnedBack(guard.eyes)) << "a new Vision on the first";
}

TEST_F(Eyes, AGuardsEyesKeepTheirFacingAndADeadEnemysEyesStop)
{
    Build({-15, 0, -15});
    EnemyParts guard = MakeEnemy("Guard", {0, 0, 0}, 90, true);
    Create();
    Run(0.2f);
    EXPECT_GT(glm::dot(guard.eyes->Forward(), Vec3(1, 0, 0)), 0.999f)
        << "standing at its post, with nowhere to look, it looks where it was set to";

    guard.agent->SetEnabled(false);
    guard.eyes->SetRotation(AngleAxis(200, kUp));
    Step();
    EXPECT_GT(glm::dot(guard.eyes->Forward(), AngleAxis(200, kUp) * kForward), 0.999f)
        << "the agent is off: the eyes are left alone";
}

} // namespace

TEST_F(Perception, ASecondObjectTaggedPlayerOnTheWayToTheFirstIsSeen)
{
    // The first player stands beyond the rays' reach; a second one, made later, stands on the
    // line toward it. The sight ray ends on the second: it is seen.
    PutPlayer({0, 0, 40});
    GameObject* other = Make("Player 2");
    other->SetTag("Player");
    other->SetLayer(kPlayerLayer);
    other->SetPosition({0, 0, 8});
    Add<CharacterMotor>(other);
    Create();
    physics->SyncTransforms();
    e.states->viewAngle = 90;
    e.states->patrolRange = 30;
    EXPECT_TRUE(e.states->EnemySpotted());
    EXPECT_EQ(e.states->chaseTarget.Get(), other);
    other->SetActive(false);
    physics->SyncTransforms();
    EXPECT_FALSE(e.states->EnemySpotted()) << "the first alone is out of reach";
}
