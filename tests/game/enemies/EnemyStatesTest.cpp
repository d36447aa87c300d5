// The enemy behaviour on the navigation mesh: patrol orders, guards, the alert clock, chase and
// attack decisions, the shared attack timer, and the transition table's log lines.

#include "EnemyScene.h"

#include "engine/core/JsonDocument.h"
#include "engine/core/Random.h"
#include "game/Messages.h"
#include "game/enemies/Missile.h"

#include <algorithm>

using namespace fs;
using namespace fs::test;

namespace {

// Plays one enemy through real physics and navigation in frames of 0.02 s and compares its state,
// position, timers and damage dealt with what the rules predict. A test calls Build, then
// MakeEnemy, sets the fields it cares about, and calls Create before the first Step. Later changes
// come from outside: moving the player, taking away its tag, sending HiddenShot, or writing a
// timer. The helpers read the shared member `e`, so they need MakeEnemy's result to be stored
// there first.
class Behaviour : public EnemyScene
{
protected:
    std::string State() const { return e.states->CurrentStateName(); }
    /// The waypoint index nearest the enemy.
    int Nearest(const std::vector<Vec3>& points) const
    {
        // A tie keeps the lower index, because only a strictly smaller distance replaces the best
        // so far. An empty list also gives 0, so callers pass at least one point.
        int best = 0;
        for (int i = 1; i < static_cast<int>(points.size()); ++i)
            if (Distance(points[i], e.object->Position()) < Distance(points[best], e.object->Position()))
                best = i;
        return best;
    }
    int Missiles()
    {
        // Counts the missiles in the scene at this moment, which equals the number thrown only
        // while none has been removed.
        int n = 0;
        engine.GetScene().ForEachObject([&](GameObject& o) { n += o.GetComponent<Missile>() ? 1 : 0; });
        return n;
    }

    EnemyParts e;
};

TEST_F(Behaviour, EnemiesStartOnPatrolWithTheirOwnAgent)
{
    Build();
    e = MakeEnemy("Grunt", {0, 0, 0});
    Create();
    // MakeEnemy leaves navMeshAgent unset, so a match shows that the enemy has found the agent on
    // its own object by the end of Create.
    EXPECT_EQ(e.states->navMeshAgent.Get(), e.agent);
    EXPECT_EQ(e.states->currentState, nullptr) << "patrol is entered before the first frame tick";
    Step();
    EXPECT_EQ(State(), "Patrol");
}

TEST_F(Behaviour, NumericallyVisitsTheWaypointsInListOrderAndStartsOver)
{
    Build();
    e = MakeEnemy("Grunt", {5, 0, -5});
    e.states->viewAngle = 0; // sees nothing
    const std::vector<Vec3> points{{5, 0, 5}, {-5, 0, 5}, {-5, 0, -5}};
    for (Vec3 p : points)
        e.states->waypoints.push_back(Waypoint(p));
    Create();
    std::vector<int> reached;
    int last = 0;
    // The five legs are 10 + 10 + 10 + 14.1 + 10 = 54.1 m, about 9 s at 6 m/s. The limit of 1500
    // frames is 30 s, so it only ends a run that has got stuck.
    for (int frame = 0; frame < 1500 && reached.size() < 5; ++frame) {
        Step();
        // The index moves on at the moment of arrival, so the enemy is then still beside the
        // waypoint it has just reached. That is why the position gives the old waypoint and the
        // index gives the next one.
        if (e.states->patrolState->nextWayPoint != last) {
            reached.push_back(Nearest(points));
            EXPECT_EQ(e.states->patrolState->nextWayPoint, (last + 1) % 3);
            last = e.states->patrolState->nextWayPoint;
        }
    }
    EXPECT_EQ(reached, (std::vector<int>{0, 1, 2, 0, 1}));
}

TEST_F(Behaviour, RandomDrawsEveryWaypointFromTheEnginesNumbersAndDrawsAgainOnARepeat)
{
    Build();
    // The seed must match the one given to `same` below, and it is set before any waypoint is
    // drawn. The comparison holds only while nothing else in the scene takes numbers from the
    // engine's generator.
    engine.GetRandom().Seed(5);
    e = MakeEnemy("Grunt", {0, 0, 0});
    e.states->viewAngle = 0;
    e.states->OrderWaypoints = TargetSelectType::Random;
    const std::vector<Vec3> points{{6, 0, 6}, {-6, 0, 6}, {0, 0, -6}};
    for (Vec3 p : points)
        e.states->waypoints.push_back(Waypoint(p));
    Create();
    // The same draws, made by hand: a draw of the waypoint just reached shows no change, and the
    // next tick draws again.
    Random same(5);
    std::vector<int> expected;
    // Starts at 0 because the patrol heads for the first waypoint without a draw. If the draws
    // were 0, 2, 2, 1, the list would get 2 and 1: the first 0 and the second 2 repeat the current
    // waypoint and change nothing that can be seen.
    for (int current = 0; expected.size() < 6;) {
        int k = same.Range(0, 3);
        if (k != current)
            expected.push_back(k);
        current = k;
    }
    std::vector<int> seen;
    int last = 0;
    for (int frame = 0; frame < 3000 && seen.size() < expected.size(); ++frame) {
        Step();
        if (int now = e.states->patrolState->nextWayPoint; now != last) {
            seen.push_back(now);
            last = now;
        }
    }
    EXPECT_EQ(seen, expected);
}

TEST_F(Behaviour, WithOneWaypointThePatrolKeepsWalkingBackToIt)
{
    Build();
    e = MakeEnemy("Grunt", {0, 0, 0});
    e.states->viewAngle = 0;
    // With a single waypoint the index cannot change, so arrival is judged by distance instead.
    e.states->waypoints = {Waypoint({6, 0, 6})};
    Create();
    ASSERT_TRUE(RunUntil([&] { return Distance(e.object->Position(), {6, 0, 6}) < 0.5f; }, 5));
    // Puts the enemy 17 m from the waypoint it had already reached. It comes back only if the
    // patrol keeps sending it there, which takes about 3 s at 6 m/s.
    e.agent->Warp({-6, 0, -6});
    Run(0.5f);
    ASSERT_TRUE(RunUntil([&] { return Distance(e.object->Position(), {6, 0, 6}) < 0.5f; }, 5));
    EXPECT_EQ(e.states->patrolState->nextWayPoint, 0);
}

TEST_F(Behaviour, AnEnemyWithoutWaypointsGuardsItsPostAndGoesBackAfterAnAlert)
{
    Build();
    e = MakeEnemy("Guard", {5, 0, 5});
    e.states->viewAngle = 0;
    e.states->stayAlertTime = 0.5f;
    Create();
    Run(1);
    EXPECT_LT(Distance(e.object->Position(), {5, 0, 5}), 0.05f) << "it stands still";
    EXPECT_EQ(State(), "Patrol");

    e.object->SendMessage(msg::HiddenShot, Vec3(-5, 0, 5));
    ASSERT_TRUE(RunUntil([&] { return Distance(e.object->Position(), {-5, 0, 5}) < 0.5f; }, 5));
    ASSERT_TRUE(RunUntil([&] { return State() == "Patrol"; }, 2));
    // The state is already Patrol while the guard is still walking home, so only its position
    // shows the return.
    ASSERT_TRUE(RunUntil(
        [&] {
            return Distance(e.object->Position(), {5, 0, 5}) < 0.5f;
        },
        5))
        << "back to its post";
}

TEST_F(Behaviour, PatrolStillWalksInTheTickItStartsAChase)
{
    Build({0, 0, 8});
    e = MakeEnemy("Grunt", {0, 0, 0});
    // The waypoint lies behind the enemy and the player 8 m in front, so the agent's destination
    // tells which of the two gave the last order in the tick.
    e.states->waypoints = {Waypoint({-8, 0, -8})};
    Create();
    Step();
    EXPECT_EQ(State(), "Chase");
    EXPECT_LT(Distance(e.agent->Destination(), {-8, 0, -8}), 0.1f)
        << "the patrol step ran after the sight test";
}

TEST_F(Behaviour, TheAlertClockRunsOnlyOnArrivalAndKeepsItsCountAcrossAChase)
{
    Build({0, 0, -15}); // behind the enemy, unseen
    e = MakeEnemy("Grunt", {0, 0, 0});
    e.states->stayAlertTime = 2;
    // A reach of 0 keeps the attack out of the sequence, so that losing the player leads from
    // Chase straight to Alert.
    e.states->attackRange = 0;
    Create();
    Step();
    e.object->SendMessage(msg::HiddenShot, Vec3(0, 0, 6));
    Step();
    // Uses the agent's own stopping distance as the mark of arrival. The loop has no frame limit,
    // so the time check inside is what ends it if the enemy never gets there.
    while (e.agent->RemainingDistance() > e.agent->stoppingDistance) {
        ASSERT_FLOAT_EQ(e.states->alertState->timer, 0) << "no counting on the way";
        ASSERT_LT(engine.GetTime().time, 10);
        Step();
    }
    Run(0.5f);
    const float counted = e.states->alertState->timer;
    EXPECT_NEAR(counted, 0.5f, 0.05f);

    // Seen: a chase, and the alert clock stands still at its count.
    PutPlayer({0, 0, 12});
    Step();
    EXPECT_EQ(State(), "Chase");
    Run(0.3f);
    EXPECT_FLOAT_EQ(e.states->alertState->timer, counted);

    // Lost again: alert at the last known position, and the rest of the wait is what is left.
    player->SetTag("Untagged");
    // Without its tag the player no longer counts as seen, although it has not moved.
    Step();
    ASSERT_EQ(State(), "Alert");
    ASSERT_TRUE(RunUntil([&] { return e.agent->RemainingDistance() <= e.agent->stoppingDistance; }, 5));
    const double arrived = engine.GetTime().time;
    ASSERT_TRUE(RunUntil([&] { return State() == "Patrol"; }, 3));
    // With about 0.5 s already counted, the patrol resumes some 1.5 s after arrival. A clock
    // restarted by the chase would take the full 2 s, far outside the tolerance of three frames.
    EXPECT_NEAR(engine.GetTime().time - arrived, 2 - counted, 0.06);
    EXPECT_FLOAT_EQ(e.states->alertState->timer, 0) << "set back only when it runs out";
}

TEST_F(Behaviour, AnAlertEnemyThatSeesThePlayerAsItsTimeRunsOutEndsTheTickInPatrol)
{
    Build({0, 0, -15});
    e = MakeEnemy("Grunt", {0, 0, 0});
    e.states->attackRange = 0;
    // Until the path to a new destination is known the agent reports the straight line to it,
    // so "arrived" still holds in that tick only when the player stands within the stopping
    // distance.
    e.agent->stoppingDistance = 3;
    Create();
    Step();
    // A shot at the enemy's own position means it has arrived at once, so no walk delays the alert
    // clock.
    e.object->SendMessage(msg::HiddenShot, e.object->Position());
    Run(0.1f);
    ASSERT_EQ(State(), "Alert");
    // Leaves 0.001 s to go, so the next frame of 0.02 s is certain to run the clock out in the
    // same tick that the player is first seen.
    e.states->alertState->timer = e.states->stayAlertTime - 0.001f;
    PutPlayer({0, 0, 2.5f});
    Step();
    EXPECT_EQ(State(), "Patrol");
    Step();
    EXPECT_EQ(State(), "Chase");
}

TEST_F(Behaviour, AChaseAttacksOnThePathLengthNotTheStraightLine)
{
    // The player stands 4 m away across a long wall low enough to look over.
    Wall({0, 0.5f, 2}, {16, 1, 0.4f});
    // The wall spans x from -8 to 8, so the way round is over 16 m. It is 1 m high and the eyes
    // are at 1.5 m, which lets the enemy see the player all the while.
    Build({0, 0, 4});
    e = MakeEnemy("Grunt", {0, 0, 0}, 0, true);
    e.states->attackRange = 5;
    e.states->viewAngle = 120;
    Create();
    bool attackedEarly = false;
    bool attacked = false;
    for (int frame = 0; frame < 600 && !attacked; ++frame) {
        Step();
        if (State() == "Attack") {
            attacked = true;
            // In the first 50 frames, one second, the enemy can walk 6 m at most, but it must
            // cover more than 11 m before 5 m of path are left. An attack this early could only
            // come from the straight 4 m.
            attackedEarly = frame < 50;
            EXPECT_LE(e.agent->RemainingDistance(), 5.0f);
            // The absolute value allows for either end of the wall, since both ways round are
            // equally long.
            EXPECT_GT(std::abs(e.object->Position().x), 4.0f) << "it went round the end of the wall";
        }
    }
    EXPECT_TRUE(attacked);
    EXPECT_FALSE(attackedEarly) << "the straight line was short, the way round is not";
}

TEST_F(Behaviour, AnAttackGoesBackToAChaseOnTheStraightLineDistance)
{
    Build({0, 0, 1.5f});
    e = MakeEnemy("Grunt", {0, 0, 0});
    // Pinned to the origin, the enemy's distance to the player is simply the player's z: 1.9 is
    // inside the attack range of 2, and 2.1 is outside.
    e.agent->speed = 0;
    Create();
    ASSERT_TRUE(RunUntil([&] { return State() == "Attack"; }, 1));
    EXPECT_TRUE(e.agent->IsStopped()) << "the chase stopped the agent";
    PutPlayer({0, 0, 1.9f});
    Step();
    EXPECT_EQ(State(), "Attack");
    PutPlayer({0, 0, 2.1f});
    Step();
    EXPECT_EQ(State(), "Chase");
}

TEST_F(Behaviour, ARangedEnemyAtTheEdgeOfItsReachSettlesInsteadOfFlippingAndFires)
{
    // The player stands by the floor's edge, where the mesh (kept an agent's radius off the edge)
    // pulls the chase's destination 0.4 m short of it: the path is within reach, the line is not.
    Build({0, 0, 19.9f});
    e = MakeEnemy("Caster", {0, 0, 9.6f});
    e.agent->speed = 0;
    e.states->AttackType = EnemyAttackType::Range;
    e.states->shootRange = 10.1f;
    e.states->rangeDelay = 0.1f;
    // Without speed the missiles do not travel to the player, so they stay to be counted.
    e.states->missileSpeed = 0;
    e.states->missile = MakeTemplate("Missile", [](GameObject& o) { o.AddComponent<Missile>(); });
    e.states->viewAngle = 120;
    Create();
    ASSERT_TRUE(RunUntil([&] { return State() == "Chase"; }, 1));
    // The straight line is 19.9 - 9.6 = 10.3 m, beyond the reach of 10.1, while the path is about
    // 10 m. A chase that looked at the path alone would enter the attack, which would hand back to
    // the chase on the line, over and over.
    int flips = 0;
    std::string last = State();
    for (int frame = 0; frame < 100; ++frame) {
        Step();
        flips += State() != last ? 1 : 0;
        last = State();
    }
    EXPECT_EQ(flips, 0) << "out of reach on the straight line: it keeps chasing";
    EXPECT_EQ(State(), "Chase");
    EXPECT_EQ(Missiles(), 0);

    // Free to walk, it comes close enough on both counts, stays in the attack and throws.
    e.agent->speed = 6;
    ASSERT_TRUE(RunUntil([&] { return State() == "Attack"; }, 2));
    flips = 0;
    last = State();
    for (int frame = 0; frame < 50; ++frame) {
        Step();
        flips += State() != last ? 1 : 0;
        last = State();
    }
    EXPECT_EQ(flips, 0);
    // One second at a delay of 0.1 s has room for about ten throws, so asking for three leaves
    // plenty of slack.
    EXPECT_GE(Missiles(), 3);
    EXPECT_LE(Distance(player->Position(), e.object->Position()), 10.1f);
}

TEST_F(Behaviour, AMissileThrowerStrikesInMeleeInsideAttackRangeAndThrowsOutsideIt)
{
    Build({0, 0, 1.5f});
    e = MakeEnemy("Caster", {0, 0, 0});
    e.agent->speed = 0;
    e.states->AttackType = EnemyAttackType::Range;
    e.states->shootRange = 10;
    e.states->rangeDelay = 0.5f;
    e.states->melleDelay = 0.5f;
    e.states->missileSpeed = 0;
    e.states->missile = MakeTemplate("Missile", [](GameObject& o) { o.AddComponent<Missile>(); });
    Create();
    Run(2);
    EXPECT_EQ(Missiles(), 0);
    ASSERT_GE(playerDamage->taken.size(), 3u) << "about one blow every half second";
    EXPECT_FLOAT_EQ(playerDamage->taken[0], 10);

    const std::size_t blows = playerDamage->taken.size();
    PutPlayer({0, 0, 6});
    // Starting the timer from 0 makes the count exact: with a delay of 0.5 s, throws fall due at
    // about 0.5 and 1.0 s, and 1.1 s ends before a third.
    e.states->attackState->timer = 0;
    Run(1.1f);
    EXPECT_EQ(playerDamage->taken.size(), blows);
    EXPECT_EQ(Missiles(), 2);
}

TEST_F(Behaviour, MeleeAndMissilesShareOneTimerThatKeepsItsValueOutsideTheAttack)
{
    Build({0, 0, 6});
    e = MakeEnemy("Juggernaut", {0, 0, 0});
    e.agent->speed = 0;
    e.states->AttackType = EnemyAttackType::MelleAndRange;
    e.states->shootRange = 10;
    e.states->rangeDelay = 0.2f;
    e.states->melleDelay = 1;
    e.states->missile = MakeTemplate("Missile", [](GameObject& o) { o.AddComponent<Missile>(); });
    Create();
    ASSERT_TRUE(RunUntil([&] { return Missiles() == 1; }, 1));
    // Now close by: the blow waits for the melee delay counted from the missile.
    PutPlayer({0, 0, 1.5f});
    const double thrown = engine.GetTime().time;
    ASSERT_TRUE(RunUntil([&] { return !playerDamage->taken.empty(); }, 2));
    // The missile left after at least the 0.2 s range delay. A melee timer of its own would have
    // been running since then and would strike after about 0.8 s, which the tolerance rules out.
    EXPECT_NEAR(engine.GetTime().time - thrown, 1.0, 0.05);

    // Out of sight the attack's timer stands still; back in reach with time enough, it strikes at once.
    player->SetTag("Untagged");
    Run(0.3f);
    ASSERT_EQ(State(), "Alert");
    const float kept = e.states->attackState->timer;
    Run(0.5f);
    EXPECT_FLOAT_EQ(e.states->attackState->timer, kept);
    e.states->attackState->timer = 5;
    player->SetTag("Player");
    const std::size_t blows = playerDamage->taken.size();
    ASSERT_TRUE(RunUntil([&] { return State() == "Attack"; }, 1));
    // The chase only switches the state to Attack; the attack's own tick, and so the blow, comes
    // with the next frame.
    Step();
    EXPECT_EQ(playerDamage->taken.size(), blows + 1) << "the first attack tick strikes";
}

TEST_F(Behaviour, AChaseThatLosesSightWithinReachEndsInAttackThenTurnsAlert)
{
    Build({0, 0, 3});
    e = MakeEnemy("Grunt", {0, 0, 0});
    e.agent->speed = 0;
    Create();
    // Waits for the real path, so that the chase is judged on a known 3 m, outside the attack
    // range of 2.
    ASSERT_TRUE(RunUntil([&] { return State() == "Chase" && !e.agent->PathPending(); }, 1));
    Run(0.1f);
    ASSERT_EQ(State(), "Chase");
    PutPlayer({0, 0, 1.5f});
    player->SetTag("Untagged");
    // Sight is lost and the player comes within reach before the same tick. It ends in Attack, so
    // the chase's reach test has the last word over the loss of sight; the attack then finds no
    // player in view and turns alert one tick later.
    Step();
    EXPECT_EQ(State(), "Attack");
    EXPECT_TRUE(e.agent->IsStopped());
    Step();
    EXPECT_EQ(State(), "Alert");
}

TEST_F(Behaviour, TransitionsAStateDoesNotAllowAreLoggedAndIgnored)
{
    Build();
    e = MakeEnemy("Grunt", {0, 0, 0});
    Create();
    Step();
    EnemyStates& es = *e.states;
    // Borrowed pointers: the states belong to the enemy and must not be deleted here.
    IEnemyAI* patrol = es.patrolState.get();
    IEnemyAI* alert = es.alertState.get();
    IEnemyAI* chase = es.chaseState.get();
    IEnemyAI* attack = es.attackState.get();
    struct Case
    {
        IEnemyAI* from;
        // Points to a member of the interface, so the call runs the override of whichever state
        // `from` is.
        void (IEnemyAI::*op)();
        IEnemyAI* to; // nullptr: unchanged
        const char* log;
    };
    // Covers all sixteen pairs of four states and four requests. Chase to chase is the one refusal
    // that logs nothing.
    const Case cases[] = {
        {patrol, &IEnemyAI::ToPatrolState, nullptr, "I'm already patrolling!"},
        {patrol, &IEnemyAI::ToAlertState, alert, nullptr},
        {patrol, &IEnemyAI::ToChaseState, chase, nullptr},
        {patrol, &IEnemyAI::ToAttackState, attack, nullptr},
        {alert, &IEnemyAI::ToPatrolState, patrol, nullptr},
        {alert, &IEnemyAI::ToAlertState, nullptr, "I'm already in alert mode!"},
        {alert, &IEnemyAI::ToChaseState, chase, nullptr},
        {alert, &IEnemyAI::ToAttackState, nullptr, "I shouldn't be able to do this!"},
        {chase, &IEnemyAI::ToPatrolState, nullptr, "I shouldn't be able to do this!"},
        {chase, &IEnemyAI::ToAlertState, alert, nullptr},
        {chase, &IEnemyAI::ToChaseState, nullptr, nullptr},
        {chase, &IEnemyAI::ToAttackState, attack, nullptr},
        {attack, &IEnemyAI::ToPatrolState, nullptr, "I shouldn't be able to do this!"},
        {attack, &IEnemyAI::ToAlertState, alert, nullptr},
        {attack, &IEnemyAI::ToChaseState, chase, nullptr},
        {attack, &IEnemyAI::ToAttackState, nullptr, "I shouldn't be able to do this!"},
    };
    for (const Case& c : cases) {
        // Sets the state directly, so each row starts afresh whatever the row before it did.
        es.currentState = c.from;
        // Since `c` is a reference into the array, the subtraction gives the row's index, which
        // names the failing case.
        SCOPED_TRACE(es.CurrentStateName() + " " + std::to_string(&c - cases));
        logLines.clear();
        (c.from->*c.op)();
        EXPECT_EQ(es.currentState, c.to ? c.to : c.from);
        if (c.log)
            EXPECT_EQ(logLines, std::vector<std::string>{c.log});
        else
            EXPECT_TRUE(logLines.empty());
    }
}

TEST_F(Behaviour, TheStateDumpNamesTheCurrentStateAndShowsTheStatesFields)
{
    Build();
    e = MakeEnemy("Grunt", {0, 0, 0});
    Create();
    Step();
    // 0.25 has an exact binary form, so the value read back from the dump can be compared for
    // equality.
    e.states->alertState->timer = 0.25f;
    WriteContext ctx;
    ctx.pathOf = [](const GameObject* o) { return o ? o->Path() : std::string(); };
    const TypeInfoBase& type = e.states->Type();
    // The current state is written as a name, while each state field is written as an object
    // holding its own fields.
    EXPECT_EQ(FieldValue(*type.FindField("currentState"), e.states, ctx), "Patrol");
    EXPECT_EQ(FieldValue(*type.FindField("alertState"), e.states, ctx)["timer"], 0.25f);
    EXPECT_EQ(FieldValue(*type.FindField("patrolState"), e.states, ctx)["nextWayPoint"], 0);
}

} // namespace
