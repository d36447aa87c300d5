// The level data enemies rely on is checked when a level is read (and by --validate): each
// problem is one message naming the object, and the shipped enemies, props and level pass.

#include "GameFixture.h"

#include "app/GameModules.h"
#include "game/enemies/EnemyLevelChecks.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <unistd.h>

using namespace fs;

namespace {

// Writes small levels as JSON text, has an engine validate them with the enemy checks added, and
// compares the problems reported. Level text goes to a temporary folder, while templates and
// pictures named in it come from the real content folder, so a level can use the shipped ones.
// Most broken levels are a complete enemy with one thing changed, which ties the single expected
// message to that change. The last tests go further: one loads a broken level for real, and one
// validates the shipped files themselves.
const std::string kContent = FLATSHOT_SOURCE_DIR "/content";

class EnemyChecks : public ::testing::Test
{
protected:
    // The order matters: component types are registered before any level is read, and the checks
    // are added to the engine that will run them.
    EnemyChecks()
    {
        app::RegisterTypes();
        // The levels are broken on purpose, so their messages are kept off the output; the
        // destructor turns the echo on again for other tests.
        Log::SetEcho(false);
        // The process id keeps test processes running side by side from writing over each other's
        // level.json.
        dir =
            std::filesystem::temp_directory_path() / ("flatshot-enemy-checks-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        EngineConfig config;
        config.contentDir = kContent;
        engine = std::make_unique<Engine>(config);
        EXPECT_TRUE(engine->LoadSceneList("scenes.json", nullptr));
        AddEnemyLevelChecks(*engine);
    }
    ~EnemyChecks() override
    {
        Log::SetEcho(true);
        std::filesystem::remove_all(dir);
    }

    /// Every problem of a level holding `objects` (the shipped templates may be used).
    LoadErrors Check(const std::string& objects)
    {
        const std::string path = (dir / "level.json").string();
        // The stream is a temporary that is closed at the end of this statement, so the file is
        // complete before the next line reads it. A second call in the same test overwrites the
        // file.
        std::ofstream(path) << R"({"objects": [)" + objects + "]}";
        return engine->ValidateSceneFile(path);
    }

    /// A whole enemy, with `extra` fields of its EnemyStates and `body` fields of its Enemy.
    static std::string Grunt(const std::string& extra = "", const std::string& body = "",
                             const std::string& more = "")
    {
        // The arguments are pasted in behind existing entries, so each must begin with a comma:
        // `extra` and `body` add fields, `more` adds whole components. A field given twice takes
        // its later value; the "no eyes" case relies on this to replace the vision with null.
        return R"({"name": "Grunt", "tag": "Enemy", "layer": "Enemy", "components": [
            {"type": "SpriteRenderer"}, {"type": "BoxCollider"}, {"type": "NavMeshAgent"},
            {"type": "EnemyStates", "vision": "Grunt/Vision")" +
               extra + R"(},
            {"type": "Enemy", "Blood": ["templates/enemies/blood_a.json"])" +
               body + "}" + more + R"(],
            "children": [{"name": "Vision", "components": [{"type": "Vision"}]}]})";
    }

    std::filesystem::path dir;
    std::unique_ptr<Engine> engine;
};

// The baseline for the cases built on Grunt: as it gives no message, one that appears there comes
// from what the case changed.
TEST_F(EnemyChecks, AWholeEnemyPasses)
{
    EXPECT_TRUE(Check(Grunt()).empty());
}

// A billboard of four still pictures, and the brute's animator.
constexpr const char* kStillBoard = R"(, {"type": "DynamicBillboardChange", "sprites": [
    "art/sprites/enemies/brute/walk_front_0.png", "art/sprites/enemies/brute/walk_back_0.png",
    "art/sprites/enemies/brute/walk_right_0.png", "art/sprites/enemies/brute/walk_left_0.png"]})";
// Starts with a comma, like the still billboard above, because both are pasted into Grunt's
// component list.
constexpr const char* kAnimator =
    R"(, {"type": "Animator", "controller": "templates/enemies/anim/brute.json"})";

TEST_F(EnemyChecks, EachProblemIsOneMessageNamingTheObjectAndTheField)
{
    struct Case
    {
        const char* what;
        std::string level;
        const char* object;
        const char* field;
        // A part of the message, not the whole, so its wording may change around these words.
        const char* words;
    };
    // Two cases lack the agent: with an Enemy present the message is filed under Enemy, without
    // one under EnemyStates, and never under both. The case of two dead pictures cuts the closing
    // brace off kStillBoard so that deathSprite lands in the same component.
    const Case cases[] = {
        {"an object tagged Enemy with only a picture",
         R"({"name": "Scarecrow", "tag": "Enemy", "components": [{"type": "SpriteRenderer"}]})", "Scarecrow",
         "tag", "missing Enemy, EnemyStates, NavMeshAgent, BoxCollider"},
        {"a body without its behaviour", R"({"name": "Husk", "components": [
             {"type": "SpriteRenderer"}, {"type": "BoxCollider"}, {"type": "NavMeshAgent"}, {"type": "Enemy"}]})",
         "Husk", "Enemy", "missing EnemyStates"},
        {"a behaviour without an agent", R"({"name": "Stiff", "children": [{"name": "Eyes"}], "components": [
             {"type": "EnemyStates", "vision": "Stiff/Eyes"}]})",
         "Stiff", "EnemyStates", "NavMeshAgent"},
        {"a whole enemy but its agent", R"({"name": "Rooted", "tag": "Enemy", "children": [{"name": "Eyes"}],
             "components": [{"type": "SpriteRenderer"}, {"type": "BoxCollider"},
             {"type": "EnemyStates", "vision": "Rooted/Eyes"},
             {"type": "Enemy", "Blood": ["templates/enemies/blood_a.json"]}]})",
         "Rooted", "Enemy", "missing NavMeshAgent"},
        {"no eyes", Grunt(R"(, "vision": null)"), "Grunt", "EnemyStates.vision", "eyes are not set"},
        {"an enemy that can be shot has no blood", Grunt("", R"(, "Blood": [])"), "Grunt", "Enemy.Blood",
         "can be shot"},
        {"an empty blood entry", Grunt("", R"(, "Blood": [null])"), "Grunt", "Enemy.Blood",
         "blood template 0"},
        {"a missile thrower without a missile", Grunt(R"(, "AttackType": "Range")"), "Grunt",
         "EnemyStates.missile", "needs a missile template"},
        {"a missile template that is no missile",
         Grunt(R"(, "AttackType": "MelleAndRange", "missile": "templates/enemies/blood_a.json")"), "Grunt",
         "EnemyStates.missile", "templates/enemies/blood_a.json"},
        {"an empty waypoint", Grunt(R"(, "waypoints": [null])"), "Grunt", "EnemyStates.waypoints",
         "waypoint 0"},
        {"a flat dead body", Grunt("", R"(, "DeadBodySize": [1, 1, 0])"), "Grunt", "Enemy.DeadBodySize",
         "greater than 0"},
        {"a billboard with three pictures", Grunt("", "", R"(, {"type": "DynamicBillboardChange", "sprites": [
             "art/sprites/enemies/brute/walk_front_0.png", "art/sprites/enemies/brute/walk_back_0.png",
             "art/sprites/enemies/brute/walk_left_0.png"]})"),
         "Grunt", "DynamicBillboardChange.sprites", "four pictures"},
        {"an animated billboard without an animator",
         Grunt("", "", R"(, {"type": "DynamicBillboardChange", "isAnimated": true})"), "Grunt",
         "DynamicBillboardChange.isAnimated", "Animator"},
        // Three components can draw a corpse; a mix of them that would take turns is named.
        {"an animator that would go on walking on the corpse",
         Grunt("", "",
               std::string(R"(, {"type": "Animator", "controller": "templates/enemies/anim/brute.json"})") +
                   kStillBoard),
         "Grunt", "Animator", "go on playing on the corpse"},
        {"a death animation the controller lacks",
         Grunt("", "", std::string(kAnimator) + R"(, {"type": "EnemyAnimation"},
             {"type": "DynamicBillboardChange", "isAnimated": true, "deathAnim": "Collapse",
              "animStates": ["Forward", "Backward", "Right", "Left"]})"),
         "Grunt", "DynamicBillboardChange.deathAnim", "no state \"Collapse\""},
        {"a death animation and a dead body taking turns",
         Grunt("", "", std::string(kAnimator) + R"(, {"type": "DynamicBillboardChange", "isAnimated": true,
              "animStates": ["Forward", "Backward", "Right", "Left"]})"),
         "Grunt", "DynamicBillboardChange.deathAnim", "take turns"},
        {"two different dead pictures",
         Grunt("", R"(, "deadBody": "art/sprites/enemies/brute/dead.png")",
               std::string(kStillBoard, std::strlen(kStillBoard) - 1) +
                   R"(, "deathSprite": "art/sprites/enemies/brute/walk_front_0.png"})"),
         "Grunt", "DynamicBillboardChange.deathSprite", "different pictures"},
        {"eyes away from any enemy", R"({"name": "Lost", "components": [{"type": "Vision"}]})", "Lost",
         "Vision", "EnemyStates"},
        {"a flip-book without pictures", R"({"name": "Torch", "components": [
             {"type": "SpriteRenderer"}, {"type": "ProceduralAnimation"}]})",
         "Torch", "ProceduralAnimation.sprites", "at least one picture"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LoadErrors errors = Check(c.level);
        // Exactly one: several missing parts of an object share a message, and no other check may
        // report the same problem again. Being an ASSERT, it also stops before errors[0] is read
        // from an empty list.
        ASSERT_EQ(errors.size(), 1u) << (errors.empty() ? "" : errors[0].ToString() + " ...");
        const LoadError& e = errors[0];
        EXPECT_EQ(e.objectPath, c.object);
        EXPECT_EQ(e.field, c.field);
        EXPECT_NE(e.message.find(c.words), std::string::npos) << e.message;
        // A line above 0 shows that the problem was traced to a place in the level text.
        EXPECT_GT(e.line, 0);
    }
}

TEST_F(EnemyChecks, AnUntaggedBodyNeedsBloodOnlyWhenExplosionsBurstIt)
{
    // The body carries no Enemy tag and no Blood, and names itself as its own eyes, which is
    // enough for that check. What remains to decide is the blood alone.
    auto body = [](const std::string& fields) {
        return R"({"name": "Dummy", "components": [{"type": "SpriteRenderer"}, {"type": "BoxCollider"},
            {"type": "NavMeshAgent"}, {"type": "Enemy")" +
               fields + R"(}, {"type": "EnemyStates", "vision": "Dummy"}]})";
    };
    EXPECT_TRUE(Check(body("")).empty());
    // With 2 drops to burst there must be a template to make them from, even though the body has
    // no Enemy tag.
    LoadErrors errors = Check(body(R"(, "ExplosionBloodAmount": 2)"));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].message.find("ExplosionBloodAmount is 2"), std::string::npos);
}

TEST_F(EnemyChecks, ALevelWithABrokenEnemyIsRefusedWholeWhenItLoads)
{
    // A content folder of its own inside the temporary one, because a real load goes through a
    // scene list; it is removed together with the rest.
    const std::filesystem::path own = dir / "content";
    std::filesystem::create_directories(own);
    std::ofstream(own / "scenes.json") << R"({"scenes": [{"name": "Broken", "file": "broken.json"}],
                                               "layers": ["Default"]})";
    // "Fine" is correct and comes first, so it would already exist if objects were made before the
    // whole level had been checked.
    std::ofstream(own / "broken.json") << R"({"objects": [{"name": "Fine"},
        {"name": "Scarecrow", "tag": "Enemy", "components": [{"type": "SpriteRenderer"}]}]})";
    EngineConfig config;
    config.contentDir = own.string();
    Engine level(config);
    ASSERT_TRUE(level.LoadSceneList("scenes.json", nullptr));
    // Checks belong to one engine; those added to the fixture's engine do not count for this one.
    AddEnemyLevelChecks(level);
    LoadErrors errors;
    EXPECT_FALSE(level.LoadSceneNow(0, &errors));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].objectPath, "Scarecrow");
    EXPECT_EQ(level.GetScene().Find("Fine"), nullptr) << "nothing of the level was made";
}

TEST_F(EnemyChecks, TheShippedEnemiesPropsAndFirstLevelPass)
{
    // The folders are read at run time, so a template added to them later is covered without a
    // change here.
    std::vector<std::string> files{kContent + "/scenes/level1.json"};
    for (const char* folder : {"/templates/enemies", "/templates/props"})
        for (const auto& entry : std::filesystem::directory_iterator(kContent + folder))
            if (entry.path().extension() == ".json")
                files.push_back(entry.path().string());
    // Keeps the test from passing with next to nothing to look at, for instance after the
    // templates have moved.
    ASSERT_GT(files.size(), 10u);
    for (const std::string& f : files) {
        SCOPED_TRACE(f);
        LoadErrors errors = engine->ValidateSceneFile(f);
        // Reports the problems without stopping, so one run lists them for all the files.
        for (const LoadError& e : errors)
            ADD_FAILURE() << e.ToString();
    }
}

} // namespace
