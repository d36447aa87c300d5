// Rigid bodies, character motors, level brushes and level-file checks through the PhysicsService.

#include "ServiceScene.h"

#include "engine/core/Brush.h"

using namespace fs;
using namespace fs::test;

namespace {

using Events = std::vector<std::string>;

/// A level read from a scene file, as the game loads one.
struct LevelFile : ServiceScene
{
    TempFolder content{"level"};

    /// Loads `objects` (the scene file's object list) as scene 0 in a new engine; false with
    /// `errors` when refused. `next` is the object list of scene 1.
    bool Load(const std::string& objects, LoadErrors* errors = nullptr, const std::string& next = "[]")
    {
        // The files have fixed names, so a second Load in the same test replaces the level before
        // the new engine reads it.
        content.Write("scenes.json", R"({"scenes": [{"name": "Level", "file": "level.json"},
                                                    {"name": "Next", "file": "next.json"}]})");
        content.Write("level.json", R"({"objects": )" + objects + "}");
        content.Write("next.json", R"({"objects": )" + next + "}");
        EngineConfig config;
        config.contentDir = content.Dir();
        MakeEngine(config);
        // Takes the messages of the scene list, and those of the level when the caller passes no
        // list. What the caller gets is therefore about the level alone.
        LoadErrors local;
        // EXPECT rather than ASSERT, because ASSERT returns without a value and cannot be used in
        // a function that returns bool.
        EXPECT_TRUE(engine->LoadSceneList("scenes.json", &local));
        return engine->LoadSceneNow(0, errors ? errors : &local);
    }
};

/// Lines of the debug overlay as the renderer would see them, caught in Render.
class LineCatcher : public Subsystem
{
public:
    explicit LineCatcher(Engine& engine) : engine_(engine) {}
    void Render() override { lines = engine_.Debug().Lines(); }
    std::vector<DebugLine> lines;

private:
    Engine& engine_;
};

} // namespace

TEST_F(LevelFile, RigidSphereDroppedOnABrushFloorCollidesOnceOnItsSurfaceAndComesToRest)
{
    ASSERT_TRUE(Load(R"([
        {"name": "Floor", "position": [0, -0.5, 0],
         "components": [{"type": "Brush", "size": [20, 1, 20]}, {"type": "ContactLog"}]},
        {"name": "Glass", "position": [5, 1, 0], "components": [{"type": "Brush", "solid": false}]},
        {"name": "Ball", "position": [0, 3, 0],
         "components": [{"type": "SphereCollider", "radius": 0.5}, {"type": "RigidBody"}, {"type": "ContactLog"}]}
    ])"));
    GameObject* floor = GetScene().Find("Floor");
    GameObject* ball = GetScene().Find("Ball");
    ASSERT_TRUE(floor && ball);
    // The level's solid brushes got their boxes when the scene was built.
    ASSERT_NE(floor->GetComponent<BoxCollider>(), nullptr);
    EXPECT_EQ(floor->GetComponent<BoxCollider>()->Size(), Vec3(20, 1, 20));
    EXPECT_EQ(GetScene().Find("Glass")->GetComponent<BoxCollider>(), nullptr);

    Frames(200);
    auto* ballLog = ball->GetComponent<ContactLog>();
    auto* floorLog = floor->GetComponent<ContactLog>();
    // The checks below read collisions[0], so a log without exactly this entry has to end the test
    // here. Both objects are told of the one contact, each with the other's name.
    ASSERT_EQ(ballLog->events, (Events{"hit Floor"}));
    EXPECT_EQ(floorLog->events, (Events{"hit Ball"}));
    const Collision& hit = ballLog->collisions[0];
    EXPECT_EQ(hit.collider, floor->GetComponent<BoxCollider>());
    EXPECT_EQ(hit.gameObject, floor);
    EXPECT_NEAR(hit.normal.y, 1, 1e-3f);
    ASSERT_GE(hit.contactCount, 1);
    EXPECT_NEAR(hit.GetContact(0).point.y, 0, 0.05f);
    EXPECT_NEAR(hit.GetContact(0).point.x, 0, 0.05f);

    // The body moved its object down to rest on the floor.
    EXPECT_NEAR(ball->Position().y, 0.5f, 0.05f);
    auto* rb = ball->GetComponent<RigidBody>();
    EXPECT_LT(glm::length(rb->Velocity()), 0.05f);
    Frames(100);
    EXPECT_TRUE(rb->IsSleeping());
    rb->WakeUp();
    EXPECT_FALSE(rb->IsSleeping());
}

TEST_F(LevelFile, NextLevelEndsTheOldOnesContactsAndKeepsTheBoxesOfObjectsKeptAcrossLoads)
{
    ASSERT_TRUE(Load(R"([
        {"name": "Player", "persistent": true, "position": [0, 0, 0],
         "components": [{"type": "CharacterMotor"}, {"type": "ContactLog"}]},
        {"name": "Lift", "persistent": true, "position": [20, -0.5, 0], "components": [{"type": "Brush"}]},
        {"name": "Zone", "position": [0, 1, 0],
         "components": [{"type": "BoxCollider", "isTrigger": true, "size": [3, 3, 3]}]}
    ])",
                     nullptr, R"([
        {"name": "Ground", "position": [0, -0.5, 0], "components": [{"type": "Brush", "size": [10, 1, 10]}]}
    ])"));
    Frames(2);
    GameObject* player = GetScene().Find("Player");
    auto* log = player->GetComponent<ContactLog>();
    EXPECT_EQ(log->events, (Events{"enter Zone"}));

    // The zone goes with its level while the player stays. The player must still hear of the exit,
    // although the collider it left is no longer there.
    ASSERT_TRUE(engine->LoadSceneNow(1));
    Frames(2);
    EXPECT_EQ(log->events, (Events{"enter Zone", "exit Zone (gone)"}));
    // The lift came along from the first level with its box. Building the next scene must not give
    // its brush a second one.
    EXPECT_EQ(GetScene().Find("Lift")->GetComponents<BoxCollider>().size(), 1u);
    EXPECT_EQ(RayHitName({0, 5, 3}, {0, -1, 0}), "Ground");
    EXPECT_EQ(physics->ColliderCount(), 3u); // the motor, the lift and the ground
}

TEST_F(LevelFile, ColliderFieldsOutOfRangeRefuseTheLevelNamingTheField)
{
    // Each component has one field out of range, and field is how the error has to name it. 1e39
    // is valid JSON but above the float maximum of about 3.4e38, so it does not fit a float.
    struct Case
    {
        const char* component;
        const char* field;
    } cases[] = {
        {R"({"type": "BoxCollider", "size": [0, 1, 1]})", "BoxCollider.size"},
        {R"({"type": "BoxCollider", "center": [1e39, 0, 0]})", "BoxCollider.center"},
        {R"({"type": "SphereCollider", "radius": -1})", "SphereCollider.radius"},
        {R"({"type": "CapsuleCollider", "height": -2})", "CapsuleCollider.height"},
        {R"({"type": "RigidBody", "mass": 0})", "RigidBody.mass"},
        {R"({"type": "RigidBody", "drag": -1})", "RigidBody.drag"},
        {R"({"type": "CharacterMotor", "slopeLimit": 120})", "CharacterMotor.slopeLimit"},
        {R"({"type": "CharacterMotor", "radius": 0})", "CharacterMotor.radius"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.component);
        LoadErrors errors;
        EXPECT_FALSE(
            Load(std::string(R"([{"name": "Thing", "components": [)") + c.component + "]}]", &errors));
        std::string all;
        for (const LoadError& e : errors)
            all += e.ToString() + "\n";
        EXPECT_NE(all.find(c.field), std::string::npos) << all;
        EXPECT_NE(all.find("Thing"), std::string::npos) << all;
    }
}

TEST_F(ServiceScene, ImpulseChangesVelocityByImpulseOverMass)
{
    for (float mass : {0.5f, 2.0f, 10.0f}) {
        SCOPED_TRACE(mass);
        // Inactive while its components are added and set, so that the body is first made with the
        // mass and gravity chosen here.
        GameObject* rocket = Inactive("Rocket", {0, 5, 0});
        rocket->AddComponent<SphereCollider>()->SetRadius(0.1f);
        auto* rb = rocket->AddComponent<RigidBody>();
        rb->mass = mass;
        rb->useGravity = false;
        // Given before the body is made (the object is not active yet): kept until it is.
        rb->AddImpulse({0, 0, 4});
        EXPECT_NEAR(rb->Velocity().z, 4 / mass, 1e-5f);
        rocket->SetActive(true);
        EXPECT_NEAR(rb->Velocity().z, 4 / mass, 1e-5f);
        rb->AddImpulse({10, 0, 0});
        EXPECT_NEAR(rb->Velocity().x, 10 / mass, 1e-5f);
        Frames(5);
        EXPECT_NEAR(rb->Velocity().x, 10 / mass, 1e-4f);
        // Five frames are 0.1 s. At mass 0.5 the push of 10 gives 20 m/s and so 2 m along x, and
        // the earlier push of 4 gives 8 m/s and 0.8 m along z. The second push adds to the first
        // rather than replacing it.
        EXPECT_NEAR(rocket->Position().x, 10 / mass * 0.1f, 1e-3f);
        EXPECT_NEAR(rocket->Position().z, 4 / mass * 0.1f, 1e-3f);
        rb->SetVelocity(Vec3(0));
        EXPECT_EQ(rb->Velocity(), Vec3(0));
        GetScene().DestroyImmediate(rocket);
    }
}

TEST_F(ServiceScene, RigidBodyAddedAtRunTimeMakesItsColliderFallAndRemovingItStopsIt)
{
    BoxCollider* crate = Box("Crate", {0, 10, 0}, {1, 1, 1});
    GameObject& o = crate->Object();
    Frames(5);
    EXPECT_EQ(o.Position().y, 10);
    auto* rb = o.AddComponent<RigidBody>();
    EXPECT_EQ(rb->DrivenCollider(), crate);
    Frames(25); // half a second
    float fallen = 10 - o.Position().y;
    // Half of g times t squared, with t = 0.5 s, gives 1.23 m. The tolerance leaves room for the
    // error of moving in steps.
    EXPECT_NEAR(fallen, 0.5f * 9.81f * 0.25f, 0.1f);
    GetScene().Destroy(rb);
    // One frame lets the removal take effect before the height is noted.
    Frames(1);
    float y = o.Position().y;
    Frames(10);
    EXPECT_EQ(o.Position().y, y);
    // The collider outlives the body and must be found where the fall ended, not back at y = 10.
    EXPECT_EQ(RayHitName({0, y, -5}, {0, 0, 1}), "Crate");
}

TEST_F(ServiceScene, RigidBodyFieldsChangedAtRunTimeTakeEffectKeepingTheVelocity)
{
    GameObject* ball = Inactive("Ball", {0, 10, 0});
    ball->AddComponent<SphereCollider>();
    auto* rb = ball->AddComponent<RigidBody>();
    rb->useGravity = false;
    ball->SetActive(true);
    rb->SetVelocity({1, 0, 0});
    Frames(10);
    EXPECT_NEAR(ball->Position().y, 10, 1e-4f);
    // Writing the field is all a caller does; the frames that follow must take it up. The check of
    // x shows that the sideways velocity survives the change.
    rb->useGravity = true;
    Frames(10);
    EXPECT_LT(ball->Position().y, 9.9f);
    EXPECT_NEAR(rb->Velocity().x, 1, 1e-3f);

    // A kinematic body goes where its object is put and ignores impulses.
    rb->isKinematic = true;
    // Gives the switch a frame to reach the body before the object is moved and pushed.
    Frames(1);
    ball->SetPosition({0, 20, 0});
    rb->AddImpulse({0, 100, 0});
    Frames(5);
    EXPECT_EQ(ball->Position(), Vec3(0, 20, 0));
    EXPECT_EQ(RayHitName({0, 20, -5}, {0, 0, 1}), "Ball");

    // Dynamic again: it falls from where it was put, and its object follows.
    rb->isKinematic = false;
    Frames(10);
    EXPECT_LT(ball->Position().y, 19.9f);
}

TEST_F(ServiceScene, FrozenRotationKeepsABoxUprightOnARamp)
{
    Box("Ramp", {0, 0, 0}, {10, 1, 10})->Object().SetEulerAngles({0, 0, 30});
    for (bool frozen : {false, true}) {
        SCOPED_TRACE(frozen);
        GameObject* crate = Inactive("Crate", {0, 3, 0});
        crate->AddComponent<BoxCollider>();
        crate->AddComponent<RigidBody>()->freezeRotation = frozen;
        crate->SetActive(true);
        Frames(60);
        float turned = glm::degrees(glm::angle(crate->Rotation()));
        if (frozen)
            EXPECT_LT(turned, 0.01f);
        else
            EXPECT_GT(turned, 5.0f);
        GetScene().DestroyImmediate(crate);
    }
}

TEST_F(ServiceScene, CharacterMotorStopsOnABrushFloorAfterA500MetreFallAndClimbsAStep)
{
    // Level brushes made the way a scene load makes them: uncreated objects, the hook, creation.
    Scene& scene = GetScene();
    GameObject* level = scene.NewUncreatedObject("Level", nullptr);
    auto brush = [&](const char* name, Vec3 centre, Vec3 size) {
        GameObject* o = scene.NewUncreatedObject(name, level);
        o->SetLocalPosition(centre);
        o->AddComponent<Brush>()->size = size;
    };
    brush("Floor", {0, -0.5f, 0}, {40, 1, 40});
    brush("Step", {0, 0.15f, 6}, {4, 0.3f, 4});
    // The hook gives the solid brushes their boxes, so it has to run after the brushes are in
    // place and before the objects are created.
    physics->OnSceneBuilt(scene);
    scene.CreateLoadedRoot(level);

    Walk* walker = Walker("Player", {0, 2, 0});
    auto* motor = walker->GetComponent<CharacterMotor>();
    // The whole fall is a single Move. The floor is 1 m thick, so the motor has to be stopped on
    // the way: testing the end position alone would leave it at y = -498.
    CollisionFlags flags = motor->Move({0, -500, 0});
    EXPECT_TRUE(HasFlag(flags, CollisionFlags::Below));
    EXPECT_TRUE(motor->IsGrounded());
    // The object's position is at the motor's feet, so standing on the floor means a y near 0.
    EXPECT_NEAR(walker->Object().Position().y, 0, 0.06f);
    EXPECT_GE(walker->Object().Position().y, 0);

    // Walking on under gravity, the way the player's movement moves: up onto the 30 cm step.
    walker->perFrame = {0, -0.2f, 0.1f};
    // Sixty frames of 0.1 m would take the player to z = 6. The step begins at z = 4 and its top
    // is at 0.15 + 0.15 = 0.3, so getting past 5 means that it was climbed and did not block the
    // way.
    Frames(60);
    EXPECT_GT(walker->Object().Position().z, 5);
    EXPECT_NEAR(walker->Object().Position().y, 0.3f, 0.06f);
    EXPECT_TRUE(motor->IsGrounded());
    EXPECT_NEAR(motor->Velocity().z, 5, 0.1f);
}

TEST_F(ServiceScene, CharacterMotorRidesAPlatformAScriptMovesOnlyWhenAskedTo)
{
    /// Slides its object along x by 2 cm a frame.
    class Slide : public Component
    {
    public:
        void Update() override { Object().Translate({0.02f, 0, 0}, Space::World); }
    };
    for (bool ride : {false, true}) {
        SCOPED_TRACE(ride);
        BoxCollider* platform = Box("Platform", {0, -0.5f, 0}, {4, 1, 4});
        platform->Object().AddComponent<Slide>();
        Walk* walker = Walker("Player", {0, 0, 0});
        walker->GetComponent<CharacterMotor>()->ridePlatforms = ride;
        walker->perFrame = {0, -0.2f, 0};
        // The platform reaches 2 m to each side, so after this slide the player is still above it,
        // whether it rode along or not.
        Frames(50); // the platform moves 1 m
        EXPECT_NEAR(walker->Object().Position().x, ride ? 1.0f : 0.0f, 0.05f);
        EXPECT_TRUE(walker->GetComponent<CharacterMotor>()->IsGrounded());
        GetScene().DestroyImmediate(&platform->Object());
        GetScene().DestroyImmediate(&walker->Object());
    }
}

TEST_F(ServiceScene, CharacterMotorStartsItsNextMoveWhereItsObjectWasPut)
{
    Floor();
    Walk* walker = Walker("Player", {0, 0, 0});
    auto* motor = walker->GetComponent<CharacterMotor>();
    motor->Move({0, -1, 0});
    walker->Object().SetPosition({10, 3, 0}); // a teleporter
    // The move must start from the new position and not from where the last Move ended, so it
    // lands on the floor below (10, 3, 0).
    motor->Move({0, -10, 0});
    EXPECT_NEAR(walker->Object().Position().x, 10, 1e-4f);
    EXPECT_NEAR(walker->Object().Position().y, 0, 0.06f);
    EXPECT_EQ(RayHitName({10, 1, -5}, {0, 0, 1}), "Player");
    // The motor's collider went along with the object, so a ray through the old place finds
    // nothing.
    EXPECT_EQ(RayHitName({0, 1, -5}, {0, 0, 1}), "nothing");

    // A disabled motor does not move.
    motor->SetEnabled(false);
    EXPECT_EQ(motor->Move({5, 0, 0}), CollisionFlags::None);
    EXPECT_NEAR(walker->Object().Position().x, 10, 1e-4f);
}

TEST_F(ServiceScene, GizmosDrawTheCollidersAndTheRaysOfTheLastSecond)
{
    auto* catcher = engine->AddSubsystem(std::make_unique<LineCatcher>(*engine));
    Box("Crate", {0, 0, 5}, {1, 1, 1});
    Frames(1);
    EXPECT_TRUE(catcher->lines.empty());

    engine->drawGizmos = true;
    // Counts the lines that start where the ray below does. The crate's edges lie between z = 4.5
    // and 5.5, so none of them is counted.
    auto rayLines = [&] {
        int n = 0;
        for (const DebugLine& l : catcher->lines)
            n += l.from == Vec3(0, 0, -3);
        return n;
    };
    physics->RayCast({0, 0, -3}, {0, 0, 1}, 20, LayerMask::Everything(), nullptr);
    Frames(1);
    EXPECT_GE(catcher->lines.size(), 13u); // the box's twelve edges and the ray
    EXPECT_EQ(rayLines(), 1);
    // This makes 41 frames, or 0.82 s, since the ray was cast, so it is still drawn. The 20 frames
    // after that bring the total to 1.22 s.
    Frames(40);
    EXPECT_EQ(rayLines(), 1);
    Frames(20); // more than a second after the ray
    EXPECT_EQ(rayLines(), 0);
    EXPECT_EQ(catcher->lines.size(), 12u);
}
