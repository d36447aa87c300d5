// Doors and lifts with enemies' navigation: the real physics and navigation services on a small
// level built from brushes, as a scene load builds it.
#include "GameFixture.h"

#include "engine/core/Brush.h"
#include "engine/core/GameObject.h"
#include "engine/core/Storage.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/nav/Navigation.h"
#include "engine/physics/Physics.h"
#include "engine/render/RenderComponents.h"
#include "game/level/DoorScript.h"
#include "game/level/ElevatorScript.h"

#include <filesystem>
#include <unistd.h>

using namespace fs;
using namespace fs::test;

namespace {

// Brushes and moving objects are made uncreated, and Build then brings the whole level to life in
// one go. A test therefore lays out everything solid first, calls Build once and only then adds
// its enemies, which are created at once.
class LevelNav : public GameFixture
{
protected:
    LevelNav()
    {
        dataDir =
            std::filesystem::temp_directory_path() / ("flatshot-level-nav-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dataDir);
        // Storage is pointed at a folder of this process before the services are added, so what
        // they store during a test lands there and goes away with the fixture.
        Storage::SetDataDir(dataDir.string());
        physics = engine.AddSubsystem(std::make_unique<PhysicsService>(engine));
        nav = engine.AddSubsystem(std::make_unique<NavService>(engine));
        Solid({0, -0.25f, 0}, {24, 0.5f, 24}, true); // the floor, top at 0
    }
    ~LevelNav() override { std::filesystem::remove_all(dataDir); }

    // Makes no collider itself: the brush is only noted in `level` for Build. `centre` is the
    // middle of the box, so the floor at y = -0.25 with a height of 0.5 has its top at 0.
    GameObject* Solid(Vec3 centre, Vec3 size, bool walkable = false)
    {
        GameObject* o = engine.GetScene().NewUncreatedObject("Brush", nullptr);
        o->SetLocalPosition(centre);
        auto* b = o->AddComponent<Brush>();
        b->size = size;
        b->walkable = walkable;
        level.push_back(o);
        return o;
    }
    /// Builds colliders and the navigation mesh from what was made so far, as a scene load does.
    void Build(const std::vector<GameObject*>& moving = {})
    {
        // Both services see the finished layout before any root is created, physics first, so
        // components that start up in CreateLoadedRoot find the colliders and the mesh in place.
        // Doors and lifts come last, after the brushes.
        Scene& scene = engine.GetScene();
        physics->OnSceneBuilt(scene);
        nav->OnSceneBuilt(scene);
        for (GameObject* o : level)
            scene.CreateLoadedRoot(o);
        for (GameObject* o : moving)
            scene.CreateLoadedRoot(o);
    }
    NavMeshAgent* Enemy(Vec3 feet)
    {
        GameObject* o = Make("Imp");
        o->SetTag("Enemy");
        o->SetPosition(feet);
        auto* box = Add<BoxCollider>(o);
        // The centre is half the height of 1.8 above the object's position, which puts the bottom
        // of the box at the feet.
        box->SetCenter({0, 0.9f, 0});
        box->SetSize({0.8f, 1.8f, 0.8f});
        auto* agent = Add<NavMeshAgent>(o);
        agent->radius = 0.4f;
        agent->height = 1.8f;
        Create();
        return agent;
    }

    std::filesystem::path dataDir;
    PhysicsService* physics = nullptr;
    NavService* nav = nullptr;
    std::vector<GameObject*> level;
};

// A wall across z = 0 with a 2 m doorway at x = 0 closed by a door.
TEST_F(LevelNav, EnemiesGoThroughAnOpenDoorOnlyAndWaitAtAClosedOne)
{
    // The walls span x = -12 to -1 and 1 to 12, leaving the gap from -1 to 1. They are 0.4 thick,
    // so their far face is at z = 0.2.
    Solid({-6.5f, 1.5f, 0}, {11, 3, 0.4f});
    Solid({6.5f, 1.5f, 0}, {11, 3, 0.4f});
    GameObject* root = engine.GetScene().NewUncreatedObject("Door", nullptr);
    // DoorScript wants its panel as a direct child named "Door"; that the root has the same name
    // here does not matter.
    GameObject* panel = engine.GetScene().NewUncreatedObject("Door", root);
    panel->SetLocalPosition({0, 1.5f, 0});
    panel->AddComponent<MeshRenderer>();
    auto* door = root->AddComponent<DoorScript>();
    // With no trigger, the door stays closed until the test calls OpenDoor().
    door->trigger = DoorTrigger::None;
    door->speed = 0.005f;
    door->endPosition = {0, 2.9f, 0};
    // The obstacle is as wide as the gap and deeper than the wall (0.8 against 0.4), so the carved
    // area closes the doorway from jamb to jamb.
    auto* doorway = root->AddComponent<NavMeshObstacle>();
    doorway->carve = true;
    doorway->center = {0, 0.5f, 0};
    doorway->size = {2, 1.6f, 0.8f};
    Build({root});
    NavMeshAgent* imp = Enemy({0, 0, -6});
    Step(1, 1.0 / 60);
    ASSERT_TRUE(imp->SetDestination({0, 0, 6}));
    bool crossed = false;
    // Six seconds. The flag stays set once z passes 0.3, beyond the wall's far face, so slipping
    // through and coming back would be noticed as well.
    for (int i = 0; i < 60 * 6; ++i) {
        Step(1, 1.0 / 60);
        crossed = crossed || imp->Object().Position().z > 0.3f;
    }
    EXPECT_FALSE(crossed) << "a closed door is no way through";
    EXPECT_GT(imp->Object().Position().z, -2) << "it waited at the door";
    door->OpenDoor();
    for (int i = 0; i < 60 * 8 && imp->Object().Position().z < 5.5f; ++i)
        Step(1, 1.0 / 60);
    EXPECT_GT(imp->Object().Position().z, 5.5f) << "through once it opened";
}

// A ledge 2.5 m up west of x = -2, and a lift beside it between the floor and the ledge's top.
TEST_F(LevelNav, AnEnemyStandingOnALiftRidesItAndStepsOffOntoTheLedge)
{
    // The ledge spans x = -10 to -2 and the platform x = -2 to 0, so they meet edge to edge. The
    // platform is 0.2 thick: its centre at -0.1 puts its top level with the floor, and at 2.4
    // level with the ledge at 2.5.
    Solid({-6, 1.25f, 0}, {8, 2.5f, 6}, true);
    GameObject* root = engine.GetScene().NewUncreatedObject("Lift", nullptr);
    GameObject* platform = engine.GetScene().NewUncreatedObject("Platform", root);
    platform->SetLocalPosition({-1, -0.1f, 0});
    platform->AddComponent<BoxCollider>()->SetSize({2, 0.2f, 2});
    GameObject* bottom = engine.GetScene().NewUncreatedObject("Bottom", root);
    bottom->SetLocalPosition({-1, -0.1f, 0});
    GameObject* top = engine.GetScene().NewUncreatedObject("Top", root);
    top->SetLocalPosition({-1, 2.4f, 0});
    auto* lift = root->AddComponent<ElevatorScript>();
    lift->platform = platform;
    lift->Waypoints = {bottom, top};
    lift->speed = 2;
    lift->stayTime = 1;
    Build({root});
    NavMeshAgent* imp = Enemy({-1, 0, 0});
    Step(1, 1.0 / 60);
    ASSERT_EQ(lift->waypointIndex, 1) << "at the bottom, bound for the top";
    float worst = 0;
    int riding = 0;
    // Ends when the lift arrives at the top and turns its index back to 0. Four seconds leave room
    // for the one second wait and for 2.5 m at no more than 2 m/s, at least 1.25 s.
    for (int i = 0; i < 60 * 4 && lift->waypointIndex == 1; ++i) {
        Step(1, 1.0 / 60);
        // The agent is disabled while the lift carries the enemy, so these are the frames to count
        // and measure. The distance is from its feet to the platform's top, 0.1 above the
        // platform's centre.
        if (!imp->Enabled()) {
            ++riding;
            worst = std::max(worst, std::abs(imp->Object().Position().y - (platform->Position().y + 0.1f)));
        }
    }
    EXPECT_GT(riding, 30) << "it rode the lift";
    EXPECT_EQ(lift->waypointIndex, 0) << "the lift reached the top";
    EXPECT_LT(worst, 0.05f) << "it stood on the platform all the way up";
    EXPECT_TRUE(imp->Enabled()) << "on the mesh again once the lift stopped";
    // Half a second, less than the lift's stay of one second, so the platform has not left the top
    // yet.
    Step(30, 1.0 / 60);
    EXPECT_NEAR(imp->Object().Position().y, 2.5f, 0.1f) << "on the ledge, not back on the floor";
    EXPECT_TRUE(imp->SetDestination({-8, 2.5f, 0}));
}

} // namespace
