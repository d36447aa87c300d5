// An enemy's pictures in motion: standing, walking, striking, flinching and dying, played through
// its animator as the billboard picks the side.

#include "EnemyScene.h"

#include "game/Messages.h"
#include "game/enemies/DynamicBillboardChange.h"
#include "game/enemies/EnemyAnimation.h"

using namespace fs;
using namespace fs::test;

namespace {

std::shared_ptr<Sprite> Picture(const std::string& name)
{
    auto s = std::make_shared<Sprite>();
    s->path = name;
    return s;
}

/// Every state the enemy templates have, each with frames named after it ("AttackBackward_0"...).
std::shared_ptr<AnimatorController> EnemyController()
{
    auto c = std::make_shared<AnimatorController>();
    auto add = [&](const std::string& name, int frames, bool loop) {
        AnimatorState s;
        s.name = name;
        for (int i = 0; i < frames; ++i)
            s.frames.push_back(Picture(name + "_" + std::to_string(i)));
        s.fps = 8;
        s.loop = loop;
        c->states.push_back(s);
    };
    for (const char* side : {"Forward", "Backward", "Right", "Left"}) {
        add(side, 4, true);
        add(std::string("Stand") + side, 1, true);
        add(std::string("Attack") + side, 3, false);
        add(std::string("Hurt") + side, 1, true);
    }
    add("Death", 6, false);
    c->defaultState = "StandForward";
    return c;
}

class EnemyPictures : public EnemyScene
{
protected:
    /// An enemy 6 m ahead of the player facing away from it (the camera sees its back).
    void Make(bool withWaypoints = false)
    {
        e = MakeEnemy("Brute", {0, 0, -9}, 0, true);
        anim = Add<Animator>(e.object);
        anim->controller = EnemyController();
        pictures = Add<EnemyAnimation>(e.object);
        board = Add<DynamicBillboardChange>(e.object);
        board->isAnimated = true;
        board->enemy = e.body;
        if (withWaypoints)
            e.states->waypoints = {Waypoint({0, 0, 10}), Waypoint({0, 0, -9})};
        Build({0, 0, -15});
    }
    std::string Shown() const { return e.renderer->sprite ? e.renderer->sprite->path : "(none)"; }

    EnemyParts e;
    Animator* anim = nullptr;
    EnemyAnimation* pictures = nullptr;
    DynamicBillboardChange* board = nullptr;
};

TEST_F(EnemyPictures, AGuardStandingStillShowsItsStandingFrameNotTheWalkCycle)
{
    Make();
    Run(1);
    EXPECT_EQ(pictures->pose, "Stand");
    EXPECT_EQ(anim->CurrentStateName(), "StandBackward");
    EXPECT_EQ(Shown(), "StandBackward_0");
}

TEST_F(EnemyPictures, APatrollingEnemyWalksThroughItsWalkCycle)
{
    Make(true);
    ASSERT_TRUE(RunUntil([&] { return pictures->pose == "Walk"; }, 2));
    Step();
    EXPECT_EQ(anim->CurrentStateName().rfind("Stand", 0), std::string::npos) << anim->CurrentStateName();
    EXPECT_NE(std::find(pictures->walkStates.begin(), pictures->walkStates.end(), anim->CurrentStateName()),
              pictures->walkStates.end());
}

TEST_F(EnemyPictures, AHitThatDoesNotKillFlinchesForAMomentThenTheEnemyStandsAgain)
{
    Make();
    Run(0.5f);
    e.object->SendMessage(msg::TakeDamage, 10.0f);
    Step();
    EXPECT_EQ(pictures->pose, "Hurt");
    EXPECT_EQ(anim->CurrentStateName(), "HurtBackward");
    Run(pictures->hurtTime + 0.1f);
    EXPECT_EQ(pictures->pose, "Stand");
}

TEST_F(EnemyPictures, AStrikeShowsTheAttackPicturesWhileItLands)
{
    Make();
    // The player walks up in front of it, inside its reach and its view.
    e.object->SetRotation(AngleAxis(180, kUp));
    e.eyes->SetRotation(AngleAxis(180, kUp));
    PutPlayer({0, 0, -10.5f});
    camera->SetRotation(AngleAxis(0, kUp));
    // A melee strike: without pictures of their own it shows the attack ones.
    ASSERT_TRUE(RunUntil([&] { return pictures->pose == "Melee"; }, 3)) << pictures->pose;
    EXPECT_EQ(anim->CurrentStateName().rfind("Attack", 0), 0u) << anim->CurrentStateName();
    EXPECT_FALSE(playerDamage->taken.empty()) << "the picture goes with a real strike";
    Run(pictures->attackTime + 0.05f);
    EXPECT_NE(pictures->pose, "Melee");
}

TEST_F(EnemyPictures, ADyingEnemyPlaysItsDeathFramesBeforeTheBodyRests)
{
    Make();
    Run(0.2f);
    e.object->SendMessage(msg::TakeDamage, 1000.0f);
    Step(2);
    EXPECT_EQ(pictures->pose, "Dead");
    EXPECT_EQ(anim->CurrentStateName(), "Death");
    EXPECT_EQ(Shown(), "Death_0") << "the fall starts at its first frame, not on the corpse";
    for (int i = 0; i < 60; ++i) {
        anim->Advance(0.02f); // as the render service does after each frame's Updates
        Step();
    }
    EXPECT_EQ(Shown(), "Death_5") << "and rests on the last, which the body keeps showing";
    EXPECT_EQ(e.body->deadBody->path, "Death_5");
}

} // namespace
