// Enemy missiles: the straight one aims once and flies on, the homing one turns every tick; both
// end at their first trigger contact or after their lifetime.

#include "EnemyScene.h"

#include "game/enemies/AutoMissile.h"
#include "game/enemies/Missile.h"

using namespace fs;
using namespace fs::test;

namespace {

// Throws enemy missiles in a small physics scene and checks where they fly, whom they hurt and
// when they end. A test calls Build() to place the player, adds missiles and obstacles through
// Throw() and Target(), then runs frames and reads the logs. A missile's object is destroyed when
// it ends, so tests keep a Ref to it, which then turns false, and don't touch the raw component
// pointer afterwards. Damage arrives in two separate lists of DamageLog: taken for the straight
// missile, enemyHits for the homing one.
class Missiles : public EnemyScene
{
protected:
    /// A missile object as the templates make them: a small trigger sphere on the projectile layer.
    template <class Kind> Kind* Throw(Vec3 from, float speed, float damage = 7)
    {
        GameObject* o = Make("Missile");
        o->SetLayer(kProjectileLayer);
        o->SetPosition(from);
        auto* sphere = Add<SphereCollider>(o);
        sphere->SetTrigger(true);
        sphere->SetRadius(0.15f);
        Kind* m = Add<Kind>(o);
        // Speed and damage are filled in before a test runs a frame, so no tick sees the defaults.
        m->speed = speed;
        m->damage = damage;
        Create();
        return m;
    }
    GameObject* Target(const std::string& name, Vec3 at, bool withLog = true)
    {
        GameObject* o = Make(name);
        o->SetPosition(at);
        Add<BoxCollider>(o)->SetSize({1, 2, 1});
        if (withLog)
            Add<DamageLog>(o);
        Create();
        return o;
    }
};

TEST_F(Missiles, LifetimesEndOnTheFirstTickPastFifteenAndSevenSeconds)
{
    Build({0, 0, 30});
    struct Case
    {
        const char* kind;
        Component* missile;
        int life;
    };
    // Speed 0 holds both missiles in place, ten units apart and far from the player, so only their
    // lifetimes can end them.
    const Case cases[] = {{"Missile", Throw<Missile>({-5, 1, 0}, 0), 15},
                          {"AutoMissile", Throw<AutoMissile>({5, 1, 0}, 0), 7}};
    Ref<GameObject> objects[] = {&cases[0].missile->Object(), &cases[1].missile->Object()};
    // Quarter-second frames add up exactly.
    for (int frame = 1; frame <= 64; ++frame) {
        engine.Frame(0.25);
        if (frame == 1) {
            // After a quarter second the field still reads the whole lifetime. It is checked after
            // a frame because it is 0 until the missile has started.
            EXPECT_EQ(static_cast<Missile*>(cases[0].missile)->missileLife, 15);
            EXPECT_EQ(static_cast<AutoMissile*>(cases[1].missile)->missileLife, 7);
        }
        for (int i = 0; i < 2; ++i) {
            SCOPED_TRACE(std::string(cases[i].kind) + " frame " + std::to_string(frame));
            // The limit itself still counts as alive: the homing missile exists at frame 28 (7.0
            // s) and is gone at 29 (7.25 s), the straight one at 60 and 61.
            EXPECT_EQ(objects[i].Get() != nullptr, frame * 0.25 <= cases[i].life);
        }
    }
}

TEST_F(Missiles, AStraightMissileFliesWhereThePlayerStoodAndOnPastIt)
{
    Build({0, 0, 10});
    Missile* m = Throw<Missile>({0, 1.5f, 0}, 10);
    Ref<GameObject> flying(&m->Object());
    // The missile takes its aim in this step, so the aim point must also be read before the player
    // is moved.
    Step();
    const Vec3 aim = MissileAimPoint(*player);
    EXPECT_NEAR(aim.y, 0.9f, 1e-5f) << "the middle of the player's body";
    PutPlayer({6, 0, 10}); // the player steps aside
    Run(2);
    ASSERT_TRUE(flying);
    const Vec3 from{0, 1.5f, 0};
    const Vec3 way = glm::normalize(aim - from);
    const Vec3 now = flying->Position() - from;
    // The aim point is about 10.02 away and two seconds at speed 10 cover about 20, beyond the
    // 15.02 asked for. The path drops 0.6 over those ten units, so the missile is still about 0.3
    // above the player's ground level.
    EXPECT_GT(glm::dot(now, way), glm::length(aim - from) + 5) << "well past the old place";
    // Taking away the part along the path leaves only the sideways drift.
    EXPECT_LT(glm::length(now - way * glm::dot(now, way)), 1e-3f) << "on the straight line";
    EXPECT_TRUE(playerDamage->taken.empty());
}

TEST_F(Missiles, AStraightMissileHurtsWhateverItTouchesFirstOnceAndEnds)
{
    Build({-15, 0, -15});
    // The box is 1 deep around z = 5, so its front is at 4.5, the same as that of the sphere of
    // radius 0.5 added below.
    GameObject* barrel = Target("Barrel", {0, 1, 5});
    // Two colliders on one body whose fronts the missile reaches in the same tick.
    Add<SphereCollider>(barrel)->SetRadius(0.5f);
    Create();
    Missile* m = Throw<Missile>({0, 1, 0}, 8, 12);
    // Facing and tag must both be settled before the first tick, because the aim is taken only
    // once.
    m->Object().SetRotation(Identity());
    Ref<GameObject> flying(&m->Object());
    player->SetTag("Untagged"); // no player to aim at: it keeps flying along +z
    ASSERT_TRUE(RunUntil([&] { return !flying; }, 2));
    // Comparing the whole list checks the count too: two contacts in one tick must give a single
    // 12.
    EXPECT_EQ(barrel->GetComponent<DamageLog>()->taken, std::vector<float>{12});
}

TEST_F(Missiles, AnyTriggerContactEndsAMissileEvenWithNobodyToHurt)
{
    Wall({0, 1.5f, 6}, {6, 3, 0.5f});
    Build({0, 0, 12});
    struct Case
    {
        const char* what;
        bool homing;
    };
    for (Case c : {Case{"straight", false}, Case{"homing", true}}) {
        SCOPED_TRACE(c.what);
        // The two Throw() calls return unrelated pointer types, so both are cast to the common
        // base for the conditional to compile.
        Component* m = c.homing ? static_cast<Component*>(Throw<AutoMissile>({0, 1, 0}, 10))
                                : static_cast<Component*>(Throw<Missile>({0, 1, 0}, 10));
        Ref<GameObject> flying(&m->Object());
        ASSERT_TRUE(RunUntil([&] { return !flying; }, 2)) << "the wall ends it";
        EXPECT_TRUE(playerDamage->taken.empty());
        EXPECT_TRUE(playerDamage->enemyHits.empty());
    }
}

TEST_F(Missiles, AHomingMissileFollowsThePlayerAndOnlyThePlayerFeelsIt)
{
    Build({0, 0, 10});
    AutoMissile* m = Throw<AutoMissile>({0, 1.5f, 0}, 6, 9);
    Ref<GameObject> flying(&m->Object());
    Run(0.5f);
    // After half a second at speed 6 the missile is near z = 3, so reaching x = 8 takes a sharp
    // turn.
    PutPlayer({8, 0, 4}); // it turns after the player
    ASSERT_TRUE(RunUntil([&] { return !flying; }, 5));
    EXPECT_EQ(playerDamage->enemyHits, std::vector<float>{9});
    EXPECT_TRUE(playerDamage->taken.empty()) << "a homing missile's hit is EnemyHit";

    GameObject* crate = Target("Crate", {-3, 1, 0});
    AutoMissile* stray = Throw<AutoMissile>({-3, 1, -3}, 6, 9);
    stray->Object().SetRotation(Identity());
    Ref<GameObject> straying(&stray->Object());
    player->SetTag("Untagged");
    // Two seconds is well under the seven-second lifetime, so only a contact can have ended it.
    ASSERT_TRUE(RunUntil([&] { return !straying; }, 2));
    EXPECT_TRUE(crate->GetComponent<DamageLog>()->enemyHits.empty());
    EXPECT_TRUE(crate->GetComponent<DamageLog>()->taken.empty());
}

TEST_F(Missiles, TheAttackThrowsFromTheEyesWithItsSpeedAndDamageBeforeTheMissileStarts)
{
    Build({0, 0, 6});
    EnemyParts e = MakeEnemy("Caster", {0, 0, 0});
    e.states->missileSpeed = 11;
    e.states->missileDamage = 4;
    e.states->missile = MakeTemplate("Bolt", [](GameObject& o) { o.AddComponent<Missile>(); });
    e.states->chaseTarget = player;
    Create();
    Step();
    // No frame runs between the throw and the checks, so speed and damage must already be set by
    // Attack() itself.
    e.states->attackState->Attack(true);
    GameObject* bolt = engine.GetScene().Find("Bolt");
    ASSERT_NE(bolt, nullptr);
    Missile* m = bolt->GetComponent<Missile>();
    EXPECT_FLOAT_EQ(m->speed, 11);
    EXPECT_FLOAT_EQ(m->damage, 4);
    EXPECT_EQ(m->missileLife, 0) << "not started yet";
    EXPECT_LT(Distance(bolt->Position(), e.eyes->Position()), 1e-5f);
    EXPECT_GT(glm::dot(bolt->Rotation(), Identity()), 0.99999f);

    // A different name lets Find() tell this missile from the bolt still in the scene.
    auto homing = MakeTemplate("Seeker", [](GameObject& o) { o.AddComponent<AutoMissile>(); });
    e.states->missile = homing;
    e.states->attackState->Attack(true);
    AutoMissile* h = engine.GetScene().Find("Seeker")->GetComponent<AutoMissile>();
    EXPECT_FLOAT_EQ(h->speed, 11) << "a homing missile is set up the same way";
    EXPECT_FLOAT_EQ(h->damage, 4);
}

} // namespace
