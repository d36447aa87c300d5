// The enemy's body: damage, the death that follows on the next frame tick and is put in place
// again on every tick, and the blood an explosion bursts out of it.

#include "EnemyScene.h"

#include "engine/core/Random.h"
#include "game/Messages.h"

using namespace fs;
using namespace fs::test;

namespace {

// Sends damage and explosion messages to an enemy and checks its body, its behaviour and the blood
// objects that appear in the scene. Damage just changes a number; the body's next tick sees the
// health at or below 0 and then switches off behaviour and agent, swaps the picture and resizes
// the box. Tests therefore step once between a blow and LooksDead. Blood is different: it appears
// inside the message itself, so it is counted without a step.
class Body : public EnemyScene
{
protected:
    void SetUp() override
    {
        Build();
        e = MakeEnemy("Grunt", {0, 0, 0});
        e.body->deadBody = std::make_shared<Sprite>();
        e.body->deadBody->path = "dead.png";
        e.body->DeadBodyCenter = {0, 0.1f, 0};
        e.body->DeadBodySize = {1.5f, 0.2f, 0.1f};
        // Copies carry the template's name, and Drops finds them by it.
        blood = MakeTemplate("Blood", [](GameObject&) {});
        e.body->Blood = {blood};
        Create();
        Step();
    }
    // Holds only if all the signs of death agree, for whichever enemy `e` refers to at the time.
    bool LooksDead() const
    {
        return !e.states->Enabled() && !e.agent->Enabled() && e.renderer->sprite == e.body->deadBody &&
               e.box->Center() == e.body->DeadBodyCenter && e.box->Size() == e.body->DeadBodySize;
    }
    std::vector<GameObject*> Drops()
    {
        std::vector<GameObject*> out;
        engine.GetScene().ForEachObject([&](GameObject& o) {
            if (o.Name() == "Blood")
                out.push_back(&o);
        });
        return out;
    }

    EnemyParts e;
    std::shared_ptr<Template> blood;
};

TEST_F(Body, HealthStartsAtMaxHealthAndDamageOnlyLowersIt)
{
    EXPECT_FLOAT_EQ(e.body->health, 100);
    e.object->SendMessage(msg::TakeDamage, 30.0f);
    EXPECT_FLOAT_EQ(e.body->health, 70);
    EXPECT_EQ(e.states->CurrentStateName(), "Patrol") << "being hurt does not alert";
}

TEST_F(Body, DeathComesOnTheFirstFrameTickAfterHealthReachesZeroNotInsideTheDamage)
{
    struct Case
    {
        const char* what;
        float damage;
        bool dead;
    };
    const Case cases[] = {
        {"health left", 99.5f, false}, {"exactly 0 is dead", 100, true}, {"below 0", 250, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Replaces `e` with a fresh enemy, so damage from one case cannot add to the next and
        // LooksDead reads the new one.
        e = MakeEnemy(c.what, {2, 0, 2});
        e.body->deadBody = std::make_shared<Sprite>();
        Create();
        Step();
        e.object->SendMessage(msg::TakeDamage, c.damage);
        EXPECT_TRUE(e.states->Enabled()) << "nothing happens inside TakeDamage";
        EXPECT_TRUE(e.agent->Enabled());
        Step();
        EXPECT_EQ(LooksDead(), c.dead);
    }
}

TEST_F(Body, TheDeadBodyIsPutInPlaceAgainOnEveryTickAndKeepsTakingDamage)
{
    e.object->SendMessage(msg::TakeDamage, 100.0f);
    Step();
    ASSERT_TRUE(LooksDead());
    // Undoes the signs of death by hand while the health stays 0; one tick has to restore them.
    e.states->SetEnabled(true);
    e.agent->SetEnabled(true);
    e.renderer->sprite = nullptr;
    e.box->SetSize({1, 2, 1});
    Step();
    EXPECT_TRUE(LooksDead());
    e.object->SendMessage(msg::TakeDamage, 15.0f);
    EXPECT_FLOAT_EQ(e.body->health, -15) << "never clamped";
    Step();
    EXPECT_TRUE(LooksDead());
}

TEST_F(Body, AnExplosionBurstsTheBloodCountOverTheBoxWithLittleDepth)
{
    e.body->ExplosionBloodAmount = 40;
    e.box->SetSize({3, 4, 5});
    e.object->SetRotation(AngleAxis(30, kUp));
    e.object->SendMessage(msg::ExplosionBlood);
    std::vector<GameObject*> drops = Drops();
    ASSERT_EQ(drops.size(), 40u);
    Vec3 widest{0};
    for (GameObject* d : drops) {
        // Measured along the world's axes, although the enemy is turned by 30 degrees: the limits
        // hold because the offset is not turned with it. For a box of 3 by 4 they are 3 / 1.75,
        // about 1.71, and 4 / 1.75, about 2.29.
        Vec3 o = d->Position() - e.object->Position();
        EXPECT_LE(std::abs(o.x), 3 / 1.75f + 1e-5f);
        EXPECT_LE(std::abs(o.y), 4 / 1.75f + 1e-5f);
        EXPECT_LE(std::abs(o.z), 0.1f + 1e-5f) << "whatever the box's depth";
        EXPECT_GT(std::abs(glm::dot(d->Rotation(), e.object->Rotation())), 0.99999f)
            << "turned as the enemy is";
        widest = glm::max(widest, glm::abs(o));
    }
    // Both limits are 0.7 of the possible reach, so 40 drops bunched near the middle would fail.
    EXPECT_GT(widest.x, 1.2f);
    EXPECT_GT(widest.y, 1.6f);
}

TEST_F(Body, BloodDrawsTheTemplateThenTheThreeOffsetsInTurn)
{
    // Has the same name, so that Drops counts both kinds; the tag tells them apart.
    auto other = MakeTemplate("Blood", [](GameObject& o) { o.SetTag("Other"); });
    e.body->Blood = {blood, other};
    e.body->ExplosionBloodAmount = 3;
    engine.GetRandom().Seed(11);
    // A second generator with the same seed repeats the draws. One draw more, fewer or in another
    // order would shift all that follow.
    Random same(11);
    e.object->SendMessage(msg::ExplosionBlood);
    std::vector<GameObject*> drops = Drops();
    ASSERT_EQ(drops.size(), 3u);
    const Vec3 s = e.box->Size();
    // Relies on the scene listing the drops in the order they were made, as the draws are repeated
    // in that order.
    for (GameObject* d : drops) {
        const int k = same.Range(0, 2);
        Vec3 offset;
        offset.x = same.Range(-s.x / 1.75f, s.x / 1.75f);
        offset.y = same.Range(-s.y / 1.75f, s.y / 1.75f);
        offset.z = same.Range(-0.1f, 0.1f);
        EXPECT_EQ(d->CompareTag("Other"), k == 1);
        EXPECT_LT(glm::length(d->Position() - (e.object->Position() + offset)), 1e-5f);
    }
}

TEST_F(Body, ADeadEnemyBurstsOverItsDeadBodyAndNoCountMeansNoBlood)
{
    e.object->SendMessage(msg::TakeDamage, 100.0f);
    Step();
    e.body->ExplosionBloodAmount = 30;
    e.object->SendMessage(msg::ExplosionBlood);
    for (GameObject* d : Drops()) {
        Vec3 o = d->Position() - e.object->Position();
        // The box has the dead body's size by now, 1.5 by 0.2, so drops reach about 0.86 sideways
        // and 0.11 up or down.
        EXPECT_LE(std::abs(o.x), 1.5f / 1.75f + 1e-5f);
        EXPECT_LE(std::abs(o.y), 0.2f / 1.75f + 1e-5f);
    }
    EXPECT_EQ(Drops().size(), 30u);

    for (int amount : {0, -3}) {
        SCOPED_TRACE(amount);
        e.body->ExplosionBloodAmount = amount;
        e.object->SendMessage(msg::ExplosionBlood);
        // The count stays at the 30 from before: 0 and a negative amount add nothing.
        EXPECT_EQ(Drops().size(), 30u);
    }
}

TEST_F(Body, TheBehaviourActsOnceMoreWhenItTicksBeforeTheBodyInTheFrameOfTheBlow)
{
    // The behaviour component was made before the body, so it ticks first: a killing blow
    // while it stands ready to strike still lets the strike land.
    PutPlayer({0, 0, 1.5f});
    e.states->chaseTarget = player;
    e.states->currentState = e.states->attackState.get();
    e.states->attackState->timer = 5;
    e.object->SendMessage(msg::TakeDamage, 100.0f);
    Step();
    EXPECT_EQ(playerDamage->taken.size(), 1u);
    EXPECT_TRUE(LooksDead());
    // Makes the strike ready again, so the only thing left to hold it back is that the behaviour
    // is switched off.
    e.states->attackState->timer = 5;
    Step();
    EXPECT_EQ(playerDamage->taken.size(), 1u) << "and that was the last";
}

} // namespace
