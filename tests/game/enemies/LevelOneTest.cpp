// The enemies of the first level, loaded from content/ with the real physics and navigation:
// a quiet start, the brute that comes for a player who steps into its view, a caster whose
// missiles leave it unharmed, and the ambush that wakes at a shot.

#include "GameFixture.h"

#include "app/GameModules.h"
#include "engine/ui/UI.h"

#include "engine/core/Storage.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/nav/Navigation.h"
#include "engine/physics/Physics.h"
#include "game/Messages.h"
#include "game/enemies/Enemy.h"
#include "game/enemies/EnemyStates.h"
#include "game/enemies/Missile.h"
#include "game/player/PlayerHealth.h"

#include <algorithm>
#include <cmath>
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

// An enemy on its round that sees the player within its throw stops and throws at once. Its eyes
// see over a raised floor lower than they are (a balcony, a flight of steps) to a player on its own
// floor beyond, but its missiles, aimed lower, go into the raised floor for as long as the player
// stays there. So wherever a thrower walks (looking where it goes) or stands guard, every place
// on its own floor or above it that it sees within its throw must be open to its missiles. The
// sight rays are the game's: from the eyes, then the feet, along the line from its feet to the
// player's. Left out: a thrower on the balcony with the player right at the foot of its wall,
// whose throw grazes the balcony's own edge.
TEST_F(LevelOne, NoThrowerOnItsRoundSeesThePlayerWhereItsMissilesWouldHitTheLevel)
{
    NavService* nav = engine->Get<NavService>();
    PhysicsService* physics = engine->Get<PhysicsService>();
    ASSERT_TRUE(nav && nav->HasMesh() && physics && player);
    LayerMask solid;
    const std::vector<std::string>& layers = engine->LayerNames();
    for (const char* layer : {"Level", "Player"})
        solid.bits |= 1u << (std::find(layers.begin(), layers.end(), layer) - layers.begin());

    // Every place the player can stand, on a 1 m grid.
    std::vector<Vec3> spots;
    for (float x = 0.3f; x < 48; x += 1)
        for (float z = -0.3f; z > -30; z -= 1)
            for (float y : {0.0f, 1.5f})
                if (std::optional<Vec3> at = nav->World().SamplePosition({x, y, z}, 0.3f)) {
                    const bool seen = std::any_of(spots.begin(), spots.end(),
                                                  [&](Vec3 s) { return Distance(s, *at) < 0.5f; });
                    if (!seen)
                        spots.push_back(*at);
                }
    ASSERT_GT(spots.size(), 300u);

    int checked = 0;
    engine->GetScene().ForEachObject([&](GameObject& o) {
        EnemyStates* es = o.GetComponent<EnemyStates>();
        if (!es || es->AttackType == EnemyAttackType::Melle || !es->missile || !es->vision.Get())
            return;
        SCOPED_TRACE(o.Name());
        const Vec3 eyeHeight = es->vision.Get()->Position() - o.Position();
        // Its round, every half metre, looking where it walks, back to the first waypoint; or
        // where it stands guard, looking ahead.
        std::vector<std::pair<Vec3, Vec3>> round; // feet, facing
        for (std::size_t i = 0; i < es->waypoints.size(); ++i) {
            const Vec3 a = es->waypoints[i].Get()->Position();
            const Vec3 b = es->waypoints[(i + 1) % es->waypoints.size()].Get()->Position();
            const float length = Distance(a, b);
            for (float t = 0; t < length; t += 0.5f)
                round.emplace_back(a + (b - a) * (t / length), (b - a) / length);
        }
        if (round.empty())
            round.emplace_back(o.Position(), es->vision.Get()->Forward());
        const float coneCos = std::cos(es->viewAngle * 0.5f * 3.14159265f / 180);
        int blocked = 0;
        std::string example;
        for (Vec3 spot : spots) {
            player->SetPosition(spot);
            physics->SyncTransforms();
            const Vec3 aim = MissileAimPoint(*player);
            for (const auto& [feet, facing] : round) {
                if (feet.y - spot.y > 0.5f)
                    continue; // throws down from a ledge: see below
                const Vec3 d = spot - feet;
                const float length = std::sqrt(glm::dot(d, d));
                if (length > es->shootRange || length <= es->attackRange)
                    continue;
                if (glm::dot(d, facing) < coneCos * length * std::sqrt(glm::dot(facing, facing)))
                    continue;
                const Vec3 eyes = feet + eyeHeight;
                RaycastHit hit;
                if (!physics->RayCast(eyes, d / length, es->patrolRange, es->raycastMask, &hit) &&
                    !physics->RayCast(feet, d / length, es->patrolRange, es->raycastMask, &hit))
                    continue;
                if (hit.object != player)
                    continue;
                ++checked;
                const Vec3 toAim = aim - eyes;
                const float aimLength = std::sqrt(glm::dot(toAim, toAim));
                if (physics->RayCast(eyes, toAim / aimLength, aimLength + 1, solid, &hit) &&
                    hit.object != player) {
                    if (blocked++ == 0)
                        example = "from (" + std::to_string(feet.x) + ", " + std::to_string(feet.z) +
                                  ") at (" + std::to_string(spot.x) + ", " + std::to_string(spot.y) + ", " +
                                  std::to_string(spot.z) + ") it hits " + hit.object->Path();
                }
            }
        }
        EXPECT_EQ(blocked, 0) << example;
    });
    EXPECT_GT(checked, 1000);
}

} // namespace
