/*
 * Checks the problem lines that validating a level file gives for lifts, hazards, lights and doors
 * with incomplete settings. Each table row holds a fragment of scene JSON and the text expected in
 * the one problem line, or a null message when the level should pass. The fixture writes the
 * fragment to a real file, has the engine validate it and compares the lines that come back. Types
 * must be registered and the scene checks added to the engine before the first validation, which
 * the fixture's constructor takes care of.
 */
#include "GameFixture.h"

#include "engine/physics/Physics.h"
#include "engine/render/RenderComponents.h"

#include <filesystem>
#include <fstream>
#include <unistd.h>

using namespace fs;

namespace {

// The strings are borrowed, not copied, so whatever they point to must live until CheckAll
// returns.
struct Case
{
    const char* what;
    // Goes between the brackets of the file's `objects` array, so it can hold several objects
    // separated by commas.
    const char* objects;
    const char* message; ///< nullptr: no problem
};

/// Level files in a content folder of their own, checked as `flatshot --validate` checks them.
class LevelChecks : public ::testing::Test
{
protected:
    LevelChecks()
    {
        // The scene files name components by type, so the game, physics and render types are
        // registered before any file is read.
        RegisterGameTypes();
        RegisterPhysicsTypes();
        RegisterRenderTypes();
        Log::SetEcho(false);
        // The process id keeps test processes running side by side out of each other's folder.
        // Tests within one process share the name, so the folder is emptied first.
        dir =
            std::filesystem::temp_directory_path() / ("flatshot-level-checks-" + std::to_string(::getpid()));
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        EngineConfig config;
        config.contentDir = dir.string();
        engine = std::make_unique<Engine>(config);
        AddGameSceneChecks(*engine);
    }
    ~LevelChecks() override
    {
        // The echo setting is static and outlasts the fixture, so it is turned on again for the
        // tests that follow.
        Log::SetEcho(true);
        std::filesystem::remove_all(dir);
    }

    /// Every problem of a scene made of `objects`, one line each.
    std::vector<std::string> Check(const std::string& objects)
    {
        // The stream is a temporary that closes at the end of this statement, so the whole file is
        // on disk before it is validated. Each call overwrites the level of the one before.
        std::ofstream(dir / "level.json") << R"({"objects": [)" + objects + "]}";
        std::vector<std::string> lines;
        for (const LoadError& e : engine->ValidateSceneFile((dir / "level.json").string()))
            lines.push_back(e.ToString());
        return lines;
    }

    /// Each case gives no problem, or exactly one line holding its message.
    void CheckAll(const std::vector<Case>& cases)
    {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            std::vector<std::string> lines = Check(c.objects);
            if (!c.message) {
                EXPECT_TRUE(lines.empty()) << (lines.empty() ? "" : lines.front());
                continue;
            }
            // A second line for the same fault fails the row too. ASSERT leaves CheckAll at once,
            // so lines[0] below is read only when it exists, and the rows after a failing one are
            // not run.
            ASSERT_EQ(lines.size(), 1u) << (lines.empty() ? "no message" : lines.back());
            EXPECT_NE(lines[0].find(c.message), std::string::npos) << lines[0];
            EXPECT_NE(lines[0].find("level.json:"), std::string::npos)
                << "names the file and line: " << lines[0];
        }
    }

    std::filesystem::path dir;
    std::unique_ptr<Engine> engine;
};

TEST_F(LevelChecks, LiftsHazardsAndLightsSayWhatTheyLackNamingTheObject)
{
    // Each faulty row lacks one thing only, since two faults would give two lines. References are
    // paths from the root object, such as "Lift/Platform". The swing time matters only to a
    // pulsing light: 0 passes without a lightMode but fails with "Wave". The last row gives the
    // mode as the number 1 instead of its name and expects the same complaint.
    CheckAll({
        {"a good lift", R"({"name": "Lift", "components": [{"type": "ElevatorScript",
                     "platform": "Lift/Platform", "Waypoints": ["Lift/A"]}],
                     "children": [{"name": "Platform"}, {"name": "A"}]})",
         nullptr},
        {"a lift without a platform", R"({"name": "Lift", "components": [{"type": "ElevatorScript",
                     "Waypoints": ["Lift/A"]}], "children": [{"name": "A"}]})",
         "Lift: ElevatorScript.platform: a lift needs the platform it moves"},
        {"a lift without waypoints", R"({"name": "Lift", "components": [{"type": "ElevatorScript",
                     "platform": "Lift/Platform"}], "children": [{"name": "Platform"}]})",
         "Lift: ElevatorScript.Waypoints: a lift needs at least one waypoint"},
        {"a good hazard", R"({"name": "Acid", "components": [{"type": "BoxCollider", "isTrigger": true},
                     {"type": "DangerZone", "damage": 5, "interval": 1}]})",
         nullptr},
        {"a hazard with a solid collider only", R"({"name": "Acid", "components": [
                     {"type": "BoxCollider"}, {"type": "DangerZone", "damage": 5, "interval": 1}]})",
         "Acid: DangerZone: a hazard zone needs a trigger collider"},
        {"a hazard without a collider", R"({"name": "Acid", "components": [{"type": "DangerZone"}]})",
         "Acid: DangerZone: a hazard zone needs a trigger collider"},
        {"a steady light with no swing time", R"({"name": "Lamp", "components": [
                     {"type": "LightSourceSetup", "lightWaveTime": 0}]})",
         nullptr},
        {"a pulsing light with no swing time", R"({"name": "Lamp", "components": [
                     {"type": "LightSourceSetup", "lightMode": "Wave", "lightWaveTime": 0}]})",
         "Lamp: LightSourceSetup.lightWaveTime: a pulsing (Wave) light needs a lightWaveTime greater than 0"},
        {"a pulsing light swinging backwards", R"({"name": "Lamp", "components": [
                     {"type": "LightSourceSetup", "lightMode": 1, "lightWaveTime": -2}]})",
         "lightWaveTime greater than 0"},
    });
}

TEST_F(LevelChecks, DoorsSayWhatTheyLackNamingTheObject)
{
    // A correct panel, shared by the rows whose fault or point lies elsewhere.
    const std::string panel = R"("children": [{"name": "Door", "components": [{"type": "MeshRenderer"}]}])";
    // The c_str() pointers come from temporaries that live until the end of this whole statement,
    // so they are valid while CheckAll runs. Moving the rows into a named vector would leave them
    // dangling. The grandchild row has a "Door" without a renderer but expects a single line: the
    // panel's renderer is a matter only once a direct child of that name is found.
    CheckAll({
        {"a good door",
         (R"({"name": "Gate", "components": [{"type": "DoorScript"}], )" + panel + "}").c_str(), nullptr},
        {"a door without its panel", R"({"name": "Gate", "components": [{"type": "DoorScript"}],
             "children": [{"name": "Panel"}]})",
         "Gate: DoorScript: a door needs its panel: a direct child named \"Door\""},
        {"a door whose panel is a grandchild", R"({"name": "Gate", "components": [{"type": "DoorScript"}],
             "children": [{"name": "Frame", "children": [{"name": "Door"}]}]})",
         "a direct child named \"Door\""},
        {"a panel without a mesh renderer", R"({"name": "Gate", "components": [{"type": "DoorScript"}],
             "children": [{"name": "Door"}]})",
         "the door's panel \"Gate/Door\" needs a MeshRenderer"},
        {"an automatic door with a solid collider only",
         (R"({"name": "Gate", "components": [
             {"type": "BoxCollider"}, {"type": "DoorScript", "trigger": "Automatic"}], )" +
          panel + "}")
             .c_str(),
         "Gate: DoorScript.trigger: an automatic door needs a trigger collider"},
        {"an automatic door",
         (R"({"name": "Gate", "components": [{"type": "BoxCollider", "isTrigger": true},
             {"type": "DoorScript", "trigger": "Automatic"}], )" +
          panel + "}")
             .c_str(),
         nullptr},
    });
}

TEST_F(LevelChecks, AKeyDoorInALevelWithoutALevelManagerSaysItCanNeverOpen)
{
    const std::string door =
        R"({"name": "Red Door", "components": [{"type": "DoorScript", "keyType": "RedKey"}],
        "children": [{"name": "Door", "components": [{"type": "MeshRenderer"}]}]})";
    // `door` is a named string, so its c_str() holds through this call and `door` can be used
    // again below. The two rows differ in the keyType: without one, no LevelManager is asked for.
    CheckAll({
        {"no level manager", door.c_str(),
         "Red Door: DoorScript.keyType: a door that needs a key needs a LevelManager"},
        {"a plain door needs none",
         R"({"name": "Gate", "components": [{"type": "DoorScript"}],
             "children": [{"name": "Door", "components": [{"type": "MeshRenderer"}]}]})",
         nullptr},
    });
    // With a level manager (whose own checks want the end screen) the door has nothing to say.
    for (const std::string& line :
         Check(door + R"(, {"name": "Level", "components": [{"type": "LevelManager"}]})"))
        EXPECT_EQ(line.find("Red Door"), std::string::npos) << line;
}

} // namespace
