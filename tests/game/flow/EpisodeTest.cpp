// The episode as the menu sees it, in a small game of its own: a menu, two levels with a test
// room between them. Finishing a level through its end screen unlocks the next in level select,
// and a new run of the game (the profile read back from disk) still shows it.

#include "engine/core/Engine.h"
#include "engine/core/JsonDocument.h"
#include "engine/core/Log.h"
#include "engine/core/Storage.h"
#include "engine/ui/UI.h"
#include "game/GameTypes.h"
#include "game/flow/MainMenu.h"
#include "game/flow/Progression.h"
#include "game/level/LevelManager.h"
#include "game/save/TinySaveSystem.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>

using namespace fs;

namespace {

// Plays a tiny episode from JSON files written to a temporary directory, and checks how progress
// passes between levels, save data and menu. SetUp() writes the scene files, and StartRun() builds
// a fresh engine over them, so whatever one run knows of an earlier one has come from disk. The
// other helpers use that engine, so StartRun() has to come first. A test that needs other scenes
// overwrites the files before its StartRun(). The last test stands apart and checks the game's
// real content.
class Episode : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The scene files name components by type, so the types must be registered before a scene
        // loads.
        RegisterUITypes();
        RegisterGameTypes();
        Log::SetEcho(false);
        // mkdtemp() replaces the X's in place, so this has to be a writable array and not a
        // pointer to a literal.
        char pattern[] = "/tmp/flatshot-episode-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        dir = pattern;
        // Saves go beside the content in the temporary directory, so TearDown() removes both
        // together.
        ASSERT_TRUE(Storage::SetDataDir(dir + "/data"));
        std::filesystem::create_directories(dir + "/content");
        // The tests use positions in this list as scene indexes: Menu 0, Cellar 1, Range 2, Tower
        // 3. Range is marked as no level, so Tower is the second level though it is the fourth
        // scene.
        Write("scenes.json", R"({"scenes": [{"name": "Menu", "file": "menu.json"},
                                            {"name": "Cellar", "file": "level.json"},
                                            {"name": "Range", "file": "level.json", "level": false},
                                            {"name": "Tower", "file": "level.json"}]})");
        // Three buttons for two levels, so that one is left over and must stay hidden. Each entry
        // after the first starts with a comma to keep the joined array valid.
        std::string buttons;
        for (int i = 0; i < 3; ++i)
            buttons += std::string(i ? "," : "") + R"({"name": "Level)" + std::to_string(i) +
                       R"(", "components": [{"type": "Text"}]})";
        Write("menu.json", R"({"objects": [
              {"name": "Save", "components": [{"type": "TinySaveManager"}]},
              {"name": "Menu", "components": [{"type": "MainMenu", "levelSelect": "Levels",
                   "levelButtons": ["Levels/Level0", "Levels/Level1", "Levels/Level2"]}]},
              {"name": "Levels", "active": false, "children": [)" +
                               buttons + "]}]}");
        Write("level.json", R"({"objects": [
              {"name": "Save", "components": [{"type": "TinySaveManager"}]},
              {"name": "GameManager", "components": [{"type": "LevelManager"}]}]})");
    }
    void TearDown() override
    {
        // The engine goes first, so that no scene object is still alive when the save system is
        // reset and its files are deleted.
        engine.reset();
        TinySaveSystem::ResetForTests();
        Log::SetEcho(true);
        std::error_code ec;
        // With an error code passed in, a failed removal does not throw out of the teardown.
        std::filesystem::remove_all(dir, ec);
    }

    void Write(const std::string& name, const std::string& text)
    {
        std::ofstream(dir + "/content/" + name) << text;
    }

    /// A new run of the game in `scene`: nothing kept in memory from the last one.
    void StartRun(int scene)
    {
        // The old engine is destroyed before the new one is made. Assigning over it alone would
        // build the second while the first still lived, with both sharing globals such as
        // LevelManager::Instance().
        engine.reset();
        // Drops the profile held in memory, so the next read has to come from the file.
        TinySaveSystem::ResetForTests();
        EngineConfig config;
        config.contentDir = dir + "/content";
        engine = std::make_unique<Engine>(config);
        LoadErrors errors;
        ASSERT_TRUE(engine->LoadSceneList("scenes.json", &errors));
        ASSERT_TRUE(engine->LoadSceneNow(scene, &errors))
            << (errors.empty() ? "" : errors.front().ToString());
        Step();
    }
    // Tests step after asking for a scene change or switching an object on, and only then read the
    // result. A frame is 0.02 s, so Step(50) is one second.
    void Step(int frames = 2)
    {
        for (int i = 0; i < frames; ++i)
            engine->Frame(0.02);
    }
    MainMenu* Menu()
    {
        GameObject* o = engine->GetScene().Find("Menu");
        return o ? o->GetComponent<MainMenu>() : nullptr;
    }
    // A button that can't be found counts as not shown.
    bool Shown(int i)
    {
        GameObject* o = engine->GetScene().Find("Levels/Level" + std::to_string(i));
        return o && o->ActiveSelf();
    }
    // The marker text makes a missing button or Text fail as a readable mismatch instead of a null
    // access.
    std::string Caption(int i)
    {
        GameObject* o = engine->GetScene().Find("Levels/Level" + std::to_string(i));
        Text* t = o ? o->GetComponent<Text>() : nullptr;
        return t ? t->text : "(no caption)";
    }

    std::string dir;
    std::unique_ptr<Engine> engine;
};

TEST_F(Episode, AFinishedLevelUnlocksTheNextInLevelSelectAcrossARestart)
{
    StartRun(0);
    ASSERT_NE(Menu(), nullptr);
    Menu()->OpenLevelSelect();
    ASSERT_NE(engine->GetScene().Find("Levels"), nullptr);
    EXPECT_TRUE(engine->GetScene().Find("Levels")->ActiveSelf());
    EXPECT_TRUE(Shown(0));
    EXPECT_EQ(Caption(0), "Cellar   New");
    EXPECT_FALSE(Shown(1)) << "a level after an unfinished one is locked";

    StartRun(1);
    Step(50); // one second of play
    ASSERT_NE(LevelManager::Instance(), nullptr);
    // Stands in for reaching the end screen, which records the level as finished.
    LevelManager::Instance()->GenerateEndStats();

    StartRun(0); // the end screen wrote the profile: nothing else did
    Menu()->OpenLevelSelect();
    // The level file holds no items or secrets, hence 0/0. The time is the 50 frames plus the two
    // from StartRun(), 1.04 s, shown as whole seconds.
    EXPECT_EQ(Caption(0), "Cellar   TIME 00:01   ITEMS 0/0   SECRETS 0/0");
    ASSERT_TRUE(Shown(1));
    EXPECT_EQ(Caption(1), "Tower   New") << "the test room between them is no level";
    EXPECT_FALSE(Shown(2));

    // The argument counts levels, not scenes: slot 1 is Tower, which is scene 3.
    Menu()->PlayLevelSlot(1);
    Step();
    EXPECT_EQ(engine->ActiveSceneIndex(), 3);

    StartRun(0);
    // Tower was opened above but not finished, so it is still the first unfinished level.
    Menu()->ContinueGame();
    Step();
    EXPECT_EQ(engine->ActiveSceneIndex(), 3) << "Continue opens the first unfinished level";
}

TEST_F(Episode, NewGameStoresTheSkillAndOpensTheFirstLevel)
{
    StartRun(0);
    Menu()->NewGame(2);
    Step();
    EXPECT_EQ(engine->ActiveSceneIndex(), 1);
    // The restart clears memory, so the skill read next must have been saved.
    StartRun(0);
    EXPECT_EQ(Progression::GetSkill(), Skill::Hard);
    // No frame runs before the restart, so NewGame() itself has to store the skill. A second,
    // different value also rules out a default that happens to match.
    Menu()->NewGame(0);
    StartRun(0);
    EXPECT_EQ(Progression::GetSkill(), Skill::Easy);
}

} // namespace

namespace {

TEST_F(Episode, NextLevelGoesThroughTheEpisodeAndTheMenuThanksThePlayerAfterTheLast)
{
    // Replaces the menu from SetUp() before the run loads it. The closing message starts inactive,
    // and Find() returns null for it until the menu shows it, which both checks below rely on.
    Write("menu.json", R"({"objects": [
          {"name": "Menu", "components": [{"type": "MainMenu", "closingMessage": "Closing"}]},
          {"name": "Closing", "active": false}]})");
    StartRun(1);
    LevelManager::Instance()->NextLevel();
    Step();
    EXPECT_EQ(engine->ActiveSceneIndex(), 3) << "the test room is skipped";
    // The instance is fetched again because the scene change replaced the level and its manager.
    // Tower is the last level, so this call leads back to the menu.
    LevelManager::Instance()->NextLevel();
    Step();
    ASSERT_EQ(engine->ActiveSceneIndex(), 0);
    EXPECT_NE(engine->GetScene().Find("Closing"), nullptr) << "the closing message is up";

    // Only once: the menu opened again (from the pause screen, say) shows it no more.
    engine->LoadScene(0);
    // Loading the menu afresh makes the message inactive again, so it would be found only if the
    // menu showed it a second time.
    Step();
    EXPECT_EQ(engine->GetScene().Find("Closing"), nullptr);
}

} // namespace

namespace {

// Players see a level's title from the translation table; a title the table lacks falls back
// to the scene's name rather than to the table's "unavailable key" text.
TEST_F(Episode, LevelSelectAndThePauseScreenNameLevelsByTheirTitles)
{
    // This list has no test room, so Tower is scene 2 here. Its title key is deliberately absent
    // from the table below, which forces the fallback to the scene name.
    Write("scenes.json", R"({"scenes": [{"name": "Menu", "file": "menu.json"},
                                        {"name": "Cellar", "file": "level.json", "title": "level.cellar"},
                                        {"name": "Tower", "file": "level.json", "title": "level.nowhere"}]})");
    std::filesystem::create_directories(dir + "/content/localization");
    Write("localization/languages.json", R"({"type": "LocalizationManager", "lang": ["German"]})");
    Write("localization/strings.json", R"({"type": "StringLocalization",
        "_manager": "localization/languages.json", "wordList": [
          {"key": "level.cellar", "englishText": "The Cellar", "stringList": {"German": "Der Keller"}}]})");
    Write("level.json", R"({"objects": [
          {"name": "Save", "components": [{"type": "TinySaveManager"}]},
          {"name": "GameManager", "components": [{"type": "LevelManager"}], "children": [
            {"name": "Canvas", "children": [{"name": "PauseScreen", "active": false, "children": [
              {"name": "Level", "components": [{"type": "Text"}]}]}]}]}]})");

    StartRun(1);
    GameObject* canvas = engine->GetScene().Find("GameManager/Canvas");
    ASSERT_TRUE(canvas && !canvas->Children().empty());
    // The pause screen is reached through its parent because it is still inactive, and Find() does
    // not return inactive objects.
    GameObject* pause = canvas->Children().front();
    pause->SetActive(true);
    // The label is filled in once the screen is active, so frames must run before its text is
    // read.
    Step();
    GameObject* label = engine->GetScene().Find("GameManager/Canvas/PauseScreen/Level");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->GetComponent<Text>()->text, "The Cellar");
    // Saves Cellar as finished after only a few frames, which is why the menu later shows 00:00.
    LevelManager::Instance()->GenerateEndStats();

    StartRun(0);
    Menu()->OpenLevelSelect();
    EXPECT_EQ(Caption(0), "The Cellar   TIME 00:00   ITEMS 0/0   SECRETS 0/0");
    EXPECT_EQ(Caption(1), "Tower   New") << "the progress keys stay by scene name";
}

// The level helpers add levels with their titles: each must be a row of the game's table.
TEST(EpisodeContent, EveryLevelOfTheGameHasATitleInTheTranslationTable)
{
    // Reads the content in the source tree, not the temporary files, so a level added without a
    // title fails here.
    const std::string content = std::string(FLATSHOT_SOURCE_DIR) + "/content";
    EngineConfig config;
    config.contentDir = content;
    Engine engine(config);
    LoadErrors errors;
    ASSERT_TRUE(engine.LoadSceneList("scenes.json", &errors));
    std::ifstream in(content + "/localization/strings.json");
    const Json table = Json::parse(in);
    std::set<std::string> keys;
    for (const Json& row : table["wordList"])
        keys.insert(row["key"].get<std::string>());
    // Levels() gives indexes into the scene list, so each one is looked up there for its name and
    // title.
    for (int index : Progression::Levels(engine.SceneList())) {
        const SceneEntry& level = engine.SceneList()[static_cast<std::size_t>(index)];
        SCOPED_TRACE(level.name);
        EXPECT_FALSE(level.title.empty()) << "a level needs a \"title\" in scenes.json";
        // An empty title fails both checks unless the table had an empty key, and the trace names
        // the level at fault.
        EXPECT_TRUE(keys.count(level.title)) << level.title << " is not a row of strings.json";
    }
}

} // namespace
