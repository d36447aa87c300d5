// The agent component in a scene built from brushes: the mesh is built when the scene loads, the
// agent walks its object around a wall, reports arrival, stops and resumes, and a switched-off
// agent stays put.

#include "engine/nav/NavMeshAgent.h"
#include "engine/core/Brush.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Storage.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

using namespace fs;

namespace {

// Each test gets a fresh engine over a folder of its own, filled with a one-scene list and the
// scene itself. The destructor deletes the folder, so nothing stored there carries over from one
// test to the next.
class AgentInScene : public ::testing::Test
{
protected:
    AgentInScene()
    {
        // The types are registered before any scene is loaded, because yard.json names
        // NavMeshAgent as a component type.
        RegisterNavTypes();
        // The process id keeps test processes that run at the same time out of each other's
        // folder.
        dir = std::filesystem::temp_directory_path() / ("flatshot-nav-scene-" + std::to_string(::getpid()));
        // Creates the parent folder as well, which Write needs because an ofstream does not make
        // directories.
        std::filesystem::create_directories(dir / "data");
        Storage::SetDataDir((dir / "data").string());
        Write("scenes.json", R"({"scenes": [{"name": "Yard", "file": "yard.json"}]})");
        // A 20 x 20 m floor with a wall across the middle, open only at its east end.
        Write("yard.json", R"({"objects": [
            {"name": "Floor", "components": [{"type": "Brush", "center": [0, -0.25, 0], "size": [20, 0.5, 20]}]},
            {"name": "Wall", "components": [{"type": "Brush", "center": [-2, 1.5, 0], "size": [16, 3, 0.5], "walkable": false}]},
            {"name": "Walker", "position": [-6, 0, -5], "components": [{"type": "NavMeshAgent", "speed": 4, "stoppingDistance": 0.2}]}
        ]})");
        EngineConfig config;
        config.contentDir = dir.string();
        engine = std::make_unique<Engine>(config);
        // The engine takes ownership; nav is only a borrowed pointer and is valid as long as the
        // engine lives.
        nav = engine->AddSubsystem(std::make_unique<NavService>(*engine));
        Log::SetEcho(false);
        // EXPECT rather than ASSERT, since googletest's fatal assertions return from the function
        // and cannot be used in a constructor.
        EXPECT_TRUE(engine->LoadSceneList("scenes.json", nullptr));
    }
    ~AgentInScene() override
    {
        Log::SetEcho(true);
        // The engine is destroyed before its folder is deleted, so it never runs on with its
        // content gone.
        engine.reset();
        std::filesystem::remove_all(dir);
    }
    void Write(const std::string& name, const std::string& text) { std::ofstream(dir / name) << text; }
    NavMeshAgent* Load()
    {
        EXPECT_TRUE(engine->LoadSceneNow(0));
        return engine->GetScene().Find("Walker")->GetComponent<NavMeshAgent>();
    }
    void Run(float seconds)
    {
        // Frames are 0.02 s long, so 0.5 s is about 25 of them; rounding in the float sum can add
        // or drop one.
        for (float t = 0; t < seconds; t += 0.02f)
            engine->Frame(0.02);
    }

    std::filesystem::path dir;
    std::unique_ptr<Engine> engine;
    NavService* nav = nullptr;
};

TEST_F(AgentInScene, WalksAroundAWallAndArrives)
{
    NavMeshAgent* agent = Load();
    ASSERT_TRUE(nav->HasMesh());
    ASSERT_TRUE(agent->SetDestination({-6, 0, 5}));
    // The path is worked out during a frame, not inside SetDestination, so it stays pending until
    // the next Frame call.
    EXPECT_TRUE(agent->PathPending());
    engine->Frame(0.02);
    EXPECT_FALSE(agent->PathPending());
    // The wall covers x from -10 to 6, so the shortest way bends at about (6, 0): 13 m there and
    // 13 m back, 26 m in all, against 10 m straight through.
    EXPECT_GT(agent->RemainingDistance(), 20.0f) << "the way round the east end is long";
    float furthestEast = -100;
    // The cap of 1000 frames is 20 s, while 26 m at 4 m/s takes about 6.5 s, so a stuck agent ends
    // the loop instead of hanging the test.
    for (int i = 0; i < 1000 && agent->RemainingDistance() > agent->stoppingDistance; ++i) {
        engine->Frame(0.02);
        furthestEast = std::max(furthestEast, agent->Object().Position().x);
    }
    EXPECT_LE(agent->RemainingDistance(), 0.2f + 1e-3f);
    EXPECT_GT(furthestEast, 6.0f) << "it went round the wall's end";
    EXPECT_NEAR(agent->Object().Position().z, 5, 0.5);
}

TEST_F(AgentInScene, TheStopFlagHoldsTheAgentAndClearingItResumes)
{
    NavMeshAgent* agent = Load();
    agent->SetDestination({8, 0, -5});
    Run(0.5f);
    agent->SetStopped(true);
    // Gives the agent time to brake before its place is noted.
    Run(0.2f);
    Vec3 held = agent->Object().Position();
    Run(1.0f);
    EXPECT_LT(glm::length(agent->Object().Position() - held), 0.01f);
    // No new destination is given: the old one has to survive the stop.
    agent->SetStopped(false);
    Run(1.0f);
    EXPECT_GT(glm::length(agent->Object().Position() - held), 1.0f);
}

TEST_F(AgentInScene, ASwitchedOffAgentDoesNotMove)
{
    NavMeshAgent* agent = Load();
    agent->SetDestination({8, 0, -5});
    Run(0.3f);
    agent->SetEnabled(false);
    Vec3 held = agent->Object().Position();
    Run(1.0f);
    // Compared exactly and without time to brake: switching off must end the movement at once.
    EXPECT_EQ(agent->Object().Position(), held);
    EXPECT_FALSE(agent->SetDestination({0, 0, -8})) << "an agent that is off takes no destination";
}

TEST_F(AgentInScene, AScriptThatMovesTheObjectTeleportsTheAgent)
{
    NavMeshAgent* agent = Load();
    // The new place lies on the other side of the wall. After a frame the object must still be
    // there, not pulled back to where the agent was walking.
    agent->Object().SetPosition({5, 0, 5});
    engine->Frame(0.02);
    EXPECT_LT(glm::length(agent->Object().Position() - Vec3(5, 0, 5)), 0.1f);
}

TEST_F(AgentInScene, TurningTheObjectEveryFrameDoesNotHoldTheAgentBack)
{
    // Billboards turn enemies toward the camera every frame; only a move counts as a teleport.
    class Spinner : public Component
    {
    public:
        void Update() override { Object().Rotate(kUp, 7); }
    };
    NavMeshAgent* agent = Load();
    // Leaves the turning to Spinner alone, so the agent does not rotate the object as well.
    agent->updateRotation = false;
    agent->Object().AddComponent<Spinner>();
    agent->SetDestination({8, 0, -5});
    Run(0.5f);
    Vec3 before = agent->Object().Position();
    Run(1.0f);
    EXPECT_GT(glm::length(agent->Object().Position() - before), 3.0f) << "close to its full 4 m/s";
}

TEST_F(AgentInScene, ASpeedChangedWhileItWalksTakesEffectAndSoDoesChangingItBack)
{
    // As game code does: the destination handed over again on every frame, the speed changed
    // now and then in between.
    NavMeshAgent* agent = Load();
    // Returns the straight distance covered, which equals the way walked because the goal lies due
    // east with no wall between. All the walks together use roughly 11 of the 14 m, so the agent
    // does not arrive and slow down midway.
    auto walk = [&](float seconds) {
        const Vec3 from = agent->Object().Position();
        for (float t = 0; t < seconds; t += 0.02f) {
            agent->SetDestination({8, 0, -5});
            engine->Frame(0.02);
        }
        return glm::length(agent->Object().Position() - from);
    };
    walk(0.5f);
    agent->speed = 1;
    walk(0.5f); // time to brake
    // One second at 1 m/s is 1 m, with 5 cm of tolerance.
    EXPECT_LT(walk(1.0f), 1.05f);
    agent->speed = 4;
    walk(0.5f);
    EXPECT_GT(walk(1.0f), 3.5f);
    agent->speed = 1;
    walk(0.5f);
    EXPECT_LT(walk(1.0f), 1.05f);
}

TEST_F(AgentInScene, TheSecondLoadOfALevelReadsItsMeshFromTheCache)
{
    Load();
    EXPECT_FALSE(nav->LastBuildFromCache());
    Load();
    EXPECT_TRUE(nav->LastBuildFromCache());
}

} // namespace

TEST_F(AgentInScene, AnAgentLongAtRestIsTeleportedByAScriptAndWalksOnFromThere)
{
    NavMeshAgent* agent = Load();
    Run(2.0f); // standing with nowhere to go: the crowd leaves it out of its steps
    const Vec3 stood = agent->Object().Position();
    Run(1.0f);
    EXPECT_EQ(agent->Object().Position(), stood);

    // The agent has to notice the move even though it was at rest, and must then accept a new
    // destination from the new place.
    agent->Object().SetPosition({5, 0, 5});
    engine->Frame(0.02);
    EXPECT_LT(glm::length(agent->Object().Position() - Vec3(5, 0, 5)), 0.1f);
    ASSERT_TRUE(agent->SetDestination({8, 0, 5}));
    // 3 m at 4 m/s takes under a second, so 2 s leaves time to speed up and brake.
    Run(2.0f);
    EXPECT_LT(glm::length(agent->Object().Position() - Vec3(8, 0, 5)), 0.5f);
}

TEST_F(AgentInScene, AgentsKeepFollowingTheirObjectsWhenOthersComeAndGo)
{
    NavMeshAgent* first = Load();
    Scene& scene = engine->GetScene();
    auto make = [&](const char* name, Vec3 at) {
        GameObject* o = scene.CreateObject(name);
        // The object stays inactive until its position, speed and stopping distance are set, so
        // the agent first becomes active with its final values.
        o->SetActive(false);
        o->SetPosition(at);
        auto* a = o->AddComponent<NavMeshAgent>();
        a->speed = 4;
        a->stoppingDistance = 0.2f;
        o->SetActive(true);
        return a;
    };
    NavMeshAgent* second = make("Second", {-6, 0, 5});
    NavMeshAgent* third = make("Third", {6, 0, 5});
    first->SetDestination({8, 0, -5});
    second->SetDestination({-8, 0, 8});
    third->SetDestination({8, 0, 8});
    Run(0.5f);
    // The first goes while all three walk; the last one made takes its place in the lists.
    scene.DestroyImmediate(&first->Object());
    // Each remaining agent has about 3.6 m to go, under a second at 4 m/s. If the removal mixed up
    // which agent drives which object, they would end at the wrong goals.
    Run(3.0f);
    EXPECT_LT(glm::length(second->Object().Position() - Vec3(-8, 0, 8)), 0.5f);
    EXPECT_LT(glm::length(third->Object().Position() - Vec3(8, 0, 8)), 0.5f);
}
