// The enemies of the first level, loaded from content/ with the real physics and navigation:
// a quiet start, the brute that comes for a player who steps into its view, a caster whose
// missiles leave it unharmed, and the ambush that wakes at a shot.

#include "GameFixture.h"

#include "app/GameModules.h"
#include "engine/ui/UI.h"

#include "engine/core/Storage.h"
#include "game/Messages.h"
#include "game/enemies/Enemy.h"
#include "game/enemies/EnemyStates.h"
#include "game/enemies/Missile.h"
#include "game/player/PlayerHealth.h"

#include <algorithm>
#include <filesystem>
#include <unistd.h>

using namespace fs;

namespace {

const std::string kContent = FLATSHOT_SOURCE_DIR "/content";

class LevelOne : public ::testing::Test
{
protected:
    LevelOne()
    {
        app::RegisterTypes();
        Log::SetEcho(false);
        data = std::filesystem::temp_directory_path() / ("flatshot-level-one-" + std::to_string(::getpid()));
        std::filesystem::create_directories(data);
        Storage::SetDataDir(data.string());
        EngineConfig config;
        config.contentDir = kContent;
        engine = std::make_unique<Engine>(config);
        app::AddServices(*engine, {.headless = true, .noAds = true});
        engine->GetInput().SetBindings(InputBindings::Defaults());
        EXPECT_TRUE(engine->LoadSceneList("scenes.json", nullptr));
        LoadErrors errors;
        EXPECT_TRUE(engine->LoadSceneNow(1, &errors));
        for (const LoadError& e : errors)
            ADD_FAILURE() << e.ToString();
        player = engine->GetScene().FindWithTag("Player");
    }
    ~LevelOne() override
    {
        engine.reset();
        Log::SetEcho(true);
        std::filesystem::remove_all(data);
    }

    void Run(float seconds)
    {
        for (float t = 0; t < seconds; t += 1.0f / 60)
            engine->Frame(1.0 / 60);
    }
    EnemyStates* States(const std::string& name) const
    {
        GameObject* o = engine->GetScene().Find("Enemies/" + name);
        return o ? o->GetComponent<EnemyStates>() : nullptr;
    }
    float Health() const { return player->GetComponent<PlayerHealth>()->health; }

    std::filesystem::path data;
    std::unique_ptr<Engine> engine;
    GameObject* player = nullptr;
};

TEST_F(LevelOne, EveryEnemyStartsOnPatrolAndNobodySeesThePlayerAtTheStart)
{
    ASSERT_NE(player, nullptr);
    const char* names[] = {"Brute A", "Caster B", "Juggernaut C", "Warlock D", "Ambush Caster"};
    std::vector<Vec3> starts;
    for (const char* n : names) {
        ASSERT_NE(States(n), nullptr) << n;
        starts.push_back(States(n)->Object().Position());
    }
    std::vector<float> farthest(std::size(names), 0);
    for (int frame = 0; frame < 4 * 60; ++frame) {
        engine->Frame(1.0 / 60);
        for (std::size_t i = 0; i < std::size(names); ++i)
            farthest[i] = std::max(farthest[i], Distance(States(names[i])->Object().Position(), starts[i]));
    }
    for (std::size_t i = 0; i < std::size(names); ++i) {
        SCOPED_TRACE(names[i]);
        EnemyStates* es = States(names[i]);
        EXPECT_EQ(es->CurrentStateName(), "Patrol");
        const float moved = farthest[i];
        if (es->waypoints.empty())
            EXPECT_LT(moved, 0.05f) << "the ambush stands guard";
        else
            EXPECT_GT(moved, 1.0f) << "a patrol walks";
    }
    EXPECT_FLOAT_EQ(Health(), 100);
}

TEST_F(LevelOne, ThePlayerStepsIntoTheBrutesViewAndIsChasedAndHurt)
{
    auto script = std::make_shared<InputScript>();
    std::string error;
    ASSERT_TRUE(script->LoadFile(FLATSHOT_SOURCE_DIR "/tests/game/enemies/level1_brute_chase.json", &error))
        << error;
    engine->GetInput().SetScript(script);
    EnemyStates* brute = States("Brute A");
    const Vec3 start = brute->Object().Position();
    Run(1.5f);
    const std::string hunt = brute->CurrentStateName();
    EXPECT_TRUE(hunt == "Chase" || hunt == "Attack") << hunt;
    EXPECT_EQ(brute->chaseTarget.Get(), player);
    Run(3.5f);
    EXPECT_EQ(brute->CurrentStateName(), "Attack");
    EXPECT_LT(Distance(brute->Object().Position(), player->Position()),
              Distance(start, player->Position()) - 0.5f);
    EXPECT_LT(Health(), 100);
    EXPECT_EQ(engine->GetScene().Find("Player/Canvas/StatusBar/HealthText")->GetComponent<Text>()->text,
              std::to_string(static_cast<int>(Health())));
}

TEST_F(LevelOne, ACastersMissilesLeaveItUnharmedAndHitThePlayer)
{
    EnemyStates* caster = States("Caster B");
    Enemy* body = caster->GetComponent<Enemy>();
    // The player steps into Room B, in front of the caster's patrol.
    Run(0.1f);
    player->SetPosition({38, 0, -7});
    int thrown = 0;
    Ref<GameObject> last;
    for (int frame = 0; frame < 60 * 8 && Health() >= 100; ++frame) {
        engine->Frame(1.0 / 60);
        engine->GetScene().ForEachObject([&](GameObject& o) {
            if (o.GetComponent<Missile>() && last.Get() != &o) {
                last = &o;
                ++thrown;
            }
        });
    }
    EXPECT_GE(thrown, 1);
    EXPECT_LT(Health(), 100) << "a missile reached the player";
    EXPECT_FLOAT_EQ(body->health, static_cast<float>(body->maxHealth)) << "none burst on its thrower";
}

TEST_F(LevelOne, TheAmbushWakesAtAShotAndComesForTheShooter)
{
    EnemyStates* ambush = States("Ambush Caster");
    Run(0.5f);
    // The player on the hall floor below the balcony's east end, behind the guard's back.
    player->SetPosition({36, 0, -21});
    Run(1);
    ASSERT_EQ(ambush->CurrentStateName(), "Patrol") << "it does not see behind it";
    ambush->Object().SendMessage(msg::HiddenShot, player->Position() + Vec3(0, 1.6f, 0));
    EXPECT_EQ(ambush->CurrentStateName(), "Alert");
    bool hunting = false;
    for (int frame = 0; frame < 60 * 6 && !hunting; ++frame) {
        engine->Frame(1.0 / 60);
        hunting = ambush->CurrentStateName() == "Chase" || ambush->CurrentStateName() == "Attack";
    }
    EXPECT_TRUE(hunting) << "turning toward the shot it sees the player";
}

} // namespace
