// The level data pickups, secrets and the end screen rely on is checked when a level is read (and
// by --validate): each problem is one message naming the object.

#include "GameFixture.h"

#include "engine/physics/Physics.h"
#include "engine/render/RenderComponents.h"
#include "engine/ui/UI.h"
#include "game/level/LevelProgressChecks.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <unistd.h>

using namespace fs;

namespace {

const std::string kContent = FLATSHOT_SOURCE_DIR "/content";

// Each test writes a small level to a temporary folder and has an engine, set up with the game's
// own content, validate it. The string helpers build pieces of JSON, and Check joins them into a
// file and returns the problems found.
class ProgressChecks : public ::testing::Test
{
protected:
    ProgressChecks()
    {
        // The types are registered before any level is validated, as levels name their components
        // by string, such as "BoxCollider".
        RegisterGameTypes();
        RegisterPhysicsTypes();
        RegisterRenderTypes();
        RegisterUITypes();
        Log::SetEcho(false);
        // The process id keeps test processes running at the same time out of each other's folder.
        dir = std::filesystem::temp_directory_path() /
              ("flatshot-progress-checks-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        EngineConfig config;
        config.contentDir = kContent;
        engine = std::make_unique<Engine>(config);
        EXPECT_TRUE(engine->LoadSceneList("scenes.json", nullptr));
        AddLevelProgressChecks(*engine);
    }
    ~ProgressChecks() override
    {
        Log::SetEcho(true);
        std::filesystem::remove_all(dir);
    }

    // Takes the level's objects as comma-separated JSON without the outer brackets. Each call
    // overwrites the same file.
    LoadErrors Check(const std::string& objects)
    {
        const std::string path = (dir / "level.json").string();
        // The stream is a temporary, so it is closed and its text written out by the end of this
        // line, before the file is read back.
        std::ofstream(path) << R"({"objects": [)" + objects + "]}";
        return engine->ValidateSceneFile(path);
    }

    static std::string Label(const std::string& name, bool text = true)
    {
        return R"({"name": ")" + name + R"(")" + (text ? R"(, "components": [{"type": "Text"}])" : "") + "}";
    }
    /// A game manager object with a level manager (`fields` added to it) and the end screen;
    /// `endActive` false authors the end screen inactive, `secretsLabel` false leaves out a label.
    static std::string Manager(const std::string& fields = "", bool endActive = true,
                               bool secretsLabel = true)
    {
        // The extra fields are spliced in right after the type, so they have to start with a
        // comma.
        return R"({"name": "GameManager", "components": [{"type": "LevelManager")" + fields +
               R"(}], "children": [{"name": "Canvas", "children": [{"name": "EndScreen", "active": )" +
               (endActive ? "true" : "false") + R"(, "children": [)" + Label("Level Name Txt") +
               R"(, {"name": "Button_Container", "children": [
                   {"name": "Trophy", "children": [)" +
               Label("Trophy_txt") + R"(]}, {"name": "Time", "children": [)" + Label("Time_txt") +
               R"(]}, {"name": "Items", "children": [)" + Label("Items_txt") +
               R"(]}, {"name": "Secrets", "children": [)" + (secretsLabel ? Label("Secrets_txt") : "") +
               "]}]}]}]}]}";
    }

    std::filesystem::path dir;
    std::unique_ptr<Engine> engine;
};

TEST_F(ProgressChecks, ALevelWithItsEndScreenPickupsAndSecretsPasses)
{
    // SecretRoom refers to its object by name. The key and the heart give just a template and a
    // name, so their tags and components have to come from the content folder's files.
    LoadErrors errors = Check(Manager(R"(, "SecretRoom": ["Nook"])") + R"(,
        {"name": "Nook", "components": [{"type": "BoxCollider", "isTrigger": true}, {"type": "SecretScript"}]},
        {"template": "templates/pickups/key_red.json", "name": "Key"},
        {"template": "templates/pickups/health_god.json", "name": "Heart"})");
    EXPECT_TRUE(errors.empty()) << (errors.empty() ? "" : errors[0].ToString());
}

// Each level is built to earn a single message: the medkit has its trigger but no BonusScript, the
// crate the reverse, and the exit without a trigger still has an onExit call. The key lacks both
// parts, and one message names the two.
TEST_F(ProgressChecks, EachProblemIsOneMessageNamingTheObject)
{
    struct Case
    {
        const char* what;
        // A string, not a pointer, as some levels are built by Manager and its temporary result
        // would be gone before the check.
        std::string level;
        const char* object;
        // For a list the entry's index is part of the field, as in SecretRoom[0], and the object
        // named is the manager holding the list, not the secret area.
        const char* field;
        const char* words;
    };
    const Case cases[] = {
        {"a health pickup without its amounts",
         R"({"name": "Medkit", "tag": "HealthBonus", "components": [{"type": "BoxCollider", "isTrigger": true}]})",
         "Medkit", "tag", "needs a BonusScript"},
        {"an ammunition pickup that is a wall, not a trigger",
         R"({"name": "Crate", "tag": "AmmoBonus", "components": [{"type": "BoxCollider"}, {"type": "BonusScript"}]})",
         "Crate", "tag", "trigger collider"},
        {"a key with neither", R"({"name": "Key", "tag": "KeyBonus"})", "Key", "tag",
         "a BonusScript and a trigger collider"},
        {"an empty secret entry", Manager(R"(, "SecretRoom": [null])"), "GameManager", "SecretRoom[0]",
         "empty"},
        {"a secret area nobody can walk into",
         Manager(R"(, "SecretRoom": ["Nook"])") +
             R"(, {"name": "Nook", "components": [{"type": "BoxCollider"}, {"type": "SecretScript"}]})",
         "GameManager", "SecretRoom[0]", "trigger collider"},
        {"an end screen authored hidden", Manager("", false), "GameManager", "EndPanel", "authored active"},
        {"an end screen without its secrets line", Manager("", true, false), "GameManager", "EndPanel",
         "Secrets_txt"},
        {"an exit nobody can walk into",
         R"({"name": "Exit", "components": [{"type": "BoxCollider"}, {"type": "LevelExit", "onExit": [
             {"target": "Exit", "method": "SetActive", "arg": false}]}]})",
         "Exit", "LevelExit", "trigger collider"},
        {"an exit that leads nowhere",
         R"({"name": "Exit", "components": [{"type": "BoxCollider", "isTrigger": true}, {"type": "LevelExit"}]})",
         "Exit", "LevelExit.onExit", "GenerateEndStats"},
        {"two level managers", Manager() + R"(, {"name": "Spare", "components": [{"type": "LevelManager"}]})",
         "Spare", "LevelManager", "one LevelManager"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LoadErrors errors = Check(c.level);
        std::string all;
        for (const LoadError& e : errors)
            all += e.ToString() + "\n";
        // Stops the test on any other count, which also makes errors[0] below valid.
        ASSERT_EQ(errors.size(), 1u) << all;
        const LoadError& e = errors[0];
        EXPECT_EQ(e.objectPath, c.object);
        EXPECT_EQ(e.field, c.field);
        EXPECT_NE(e.message.find(c.words), std::string::npos) << e.message;
    }
}

// The collider is set up like a proper pickup's and there is no BonusScript: without a pickup tag,
// none is asked for.
TEST_F(ProgressChecks, ATriggerWithAnotherTagIsNoPickup)
{
    EXPECT_TRUE(
        Check(
            R"({"name": "Zone", "tag": "Untagged", "components": [{"type": "BoxCollider", "isTrigger": true}]})")
            .empty());
}

} // namespace

namespace {

/// Counts the trigger volumes that report something entering.
class Entered : public Component
{
public:
    // A mover that enters and then rests inside for several frames is expected to count as 1.
    int count = 0;
    void OnTriggerEnter(Collider&) override { ++count; }
};

// Enemy missiles are trigger volumes that burst on whatever they enter: they must fly through the
// invisible volumes of pickups, secrets and exits rather than burst on them in mid-air.
TEST(ProgressLayers, MissilesPassThroughPickupAndTriggerVolumesThePlayerDoesNot)
{
    RegisterGameTypes();
    RegisterPhysicsTypes();
    Log::SetEcho(false);
    EngineConfig config;
    config.contentDir = kContent;
    Engine engine(config);
    ASSERT_TRUE(engine.LoadSceneList("scenes.json", nullptr));
    engine.AddSubsystem(std::make_unique<PhysicsService>(engine));
    // Turns a layer name into its index in the engine's list. A missing name gives the list's
    // length, not an error.
    auto layer = [&](const std::string& name) {
        const auto& names = engine.LayerNames();
        return static_cast<int>(std::find(names.begin(), names.end(), name) - names.begin());
    };
    struct Case
    {
        const char* volume;
        const char* mover;
        int expected;
    };
    const Case cases[] = {{"Pickup", "Projectile", 0},
                          {"Trigger", "Projectile", 0},
                          {"Pickup", "Player", 1},
                          {"Trigger", "Player", 1}};
    float x = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.mover) + " into " + c.volume);
        GameObject* volume = engine.GetScene().CreateObject("Volume");
        // Kept inactive until the layer, position and trigger flag are set, so the object comes
        // into play complete.
        volume->SetActive(false);
        volume->SetLayer(layer(c.volume));
        volume->SetPosition({x, 0, 0});
        volume->AddComponent<BoxCollider>()->SetTrigger(true);
        auto* entered = volume->AddComponent<Entered>();
        volume->SetActive(true);
        GameObject* mover = engine.GetScene().CreateObject("Mover");
        mover->SetActive(false);
        mover->SetLayer(layer(c.mover));
        mover->SetPosition({x, 5, 0});
        auto* sphere = mover->AddComponent<SphereCollider>();
        // The projectile is a trigger itself, the player is solid. The std::string makes this
        // compare text rather than pointers.
        sphere->SetTrigger(c.mover == std::string("Projectile"));
        auto* body = mover->AddComponent<RigidBody>();
        // With gravity the body would drift from the positions set here during the frames.
        body->useGravity = false;
        mover->SetActive(true);
        // One frame with the mover 5 m above the volume, so that the move to its centre is an
        // entry, not a start inside.
        engine.Frame(0.02);
        mover->SetPosition({x, 0, 0});
        for (int i = 0; i < 5; ++i)
            engine.Frame(0.02);
        EXPECT_EQ(entered->count, c.expected);
        // Objects of earlier cases stay in the scene; the 10 m keeps them out of the next one.
        x += 10;
    }
    Log::SetEcho(true);
}

} // namespace
