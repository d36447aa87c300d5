// The level's progress: play time, secrets found, the end screen and what it shows.

#include "ProgressScene.h"

#include "game/level/HudKeys.h"
#include "game/level/LevelExit.h"

#include <filesystem>
#include <fstream>
#include <unistd.h>

using namespace fs;
using namespace fs::test;

namespace {

// Adds nothing to ProgressScene; it only gives the tests below their suite name.
class Progress : public ProgressScene
{};

TEST(LevelManagerLabels, TimeReadsWholeMinutesAndSeconds)
{
    // The time is rounded to the nearest second before it is split into minutes and seconds: 59.4
    // gives 59 and "00:59", while 59.5 gives 60 and "01:00", not "00:60". Minutes do not roll over
    // into hours, so 3599.6 becomes 3600 seconds and reads "60:00".
    const std::pair<float, const char*> cases[] = {
        {0, "00:00"},      {3, "00:03"},      {59.4f, "00:59"},   {59.5f, "01:00"}, {59.7f, "01:00"},
        {119.6f, "02:00"}, {125.3f, "02:05"}, {3599.6f, "60:00"}, {6000, "100:00"},
    };
    for (auto [seconds, text] : cases) {
        SCOPED_TRACE(seconds);
        EXPECT_EQ(LevelManager::FormatTime(seconds), text);
    }
}

TEST(LevelManagerLabels, SharesAreWholeWhenThereIsNothingToFind)
{
    // With a total of 0 there is nothing to divide by, and the share counts as complete. 2 of 3 is
    // 66.666... percent and the expected text ends in 6, so the digits are cut off and not rounded
    // up to 7. Whole percentages carry no decimals.
    EXPECT_EQ(LevelManager::FormatShare(0, 0), "100%");
    EXPECT_EQ(LevelManager::FormatShare(2, 3), "66.66666%");
    EXPECT_EQ(LevelManager::FormatShare(1, 3), "33.33333%");
    EXPECT_EQ(LevelManager::FormatShare(1, 2), "50%");
    EXPECT_EQ(LevelManager::FormatShare(0, 4), "0%");
}

TEST_F(Progress, TheEndScreenIsHiddenBeforeTheFirstTickAndTheTimerRunsInGameTime)
{
    Create();
    EXPECT_EQ(LevelManager::Instance(), level);
    EXPECT_TRUE(endScreen->ActiveSelf()) << "found by path, so it starts active";
    Step(1, 0.02);
    EXPECT_FALSE(endScreen->ActiveSelf());
    EXPECT_EQ(level->EndPanel.Get(), endScreen);
    EXPECT_EQ(level->TimeTxt.Get(), timeTxt);
    EXPECT_EQ(level->SecretsTxt.Get(), secretsTxt);
    // With the one frame above this makes 50 frames of 0.02 s, one second in all.
    Step(49, 0.02);
    EXPECT_NEAR(level->timer, 1.0f, 1e-4f);

    // A long pause adds next to nothing.
    gm->paused = true;
    gm->CheckPauseGame();
    // 3000 frames of 0.1 s are 300 seconds of frame time, of which at most about a thousandth of a
    // second may reach the timer.
    Step(3000, 0.1);
    EXPECT_NEAR(level->timer, 1.0f, 1e-3f);
}

TEST_F(Progress, SecretsAreFoundOnceEachAndOnlyWhenListed)
{
    SecretScript* a = Secret("Secret A", 4);
    SecretScript* b = Secret("Secret B", 8);
    SecretScript* c = Secret("Secret C", 12);
    Secret("Nook", 16); // not in SecretRoom
    // A marker value, there to show that creation overwrites whatever id was set before.
    a->secret_id = 7;
    for (SecretScript* s : {a, b, c})
        level->SecretRoom.push_back(Ref<SecretScript>(s));
    Create();
    Step(2);
    EXPECT_NE(a->secret_id, 7) << "drawn afresh on creation";
    // FindSecret gets one flag for each entry of SecretRoom, in the same order, so the unlisted
    // Nook has none.
    ASSERT_EQ(level->FindSecret.size(), 3u);

    // Finds A, leaves, enters A again, then goes to C and to the Nook. The second visit to A and
    // the visit to the unlisted Nook must not count, which leaves 2 of 3 found and the flags true,
    // false, true.
    WalkInto(4);
    WalkInto(0);
    WalkInto(4);
    WalkInto(12);
    WalkInto(16);
    EXPECT_EQ(level->foundSecret, 2);
    EXPECT_EQ(level->FindSecret, (std::vector<bool>{true, false, true}));

    level->GenerateEndStats();
    EXPECT_EQ(secretsTxt->text, "66.66666%");
    EXPECT_EQ(itemsTxt->text, "100%") << "no items at all";
}

TEST_F(Progress, OnlyThePlayerFindsASecret)
{
    SecretScript* s = Secret("Secret", 4);
    level->SecretRoom.push_back(Ref<SecretScript>(s));
    // The crate is placed at x = 4, where the secret is, with a body and a collider of its own, so
    // the only thing it lacks is being the player.
    GameObject* crate = Make("Crate");
    crate->SetPosition({4, 1, 0});
    auto* body = Add<RigidBody>(crate);
    (void)body;
    Add<BoxCollider>(crate)->SetSize({0.5f, 0.5f, 0.5f});
    Create();
    Step(10);
    EXPECT_EQ(level->foundSecret, 0);
}

TEST_F(Progress, EndStatsStopThePlayerAndTheClockAndFreeTheCursor)
{
    Create();
    Step(50, 0.02);
    In().SetCursorVisible(false);
    In().SetCursorLocked(true);
    gm->paused = true;
    gm->CheckPauseGame();

    // Called while the game is paused and the cursor is hidden and locked, so the expectations
    // below show a real change: time runs at scale 1 again and the cursor is visible and free.
    level->GenerateEndStats();
    EXPECT_FLOAT_EQ(engine.GetTime().timeScale, 1);
    EXPECT_TRUE(In().CursorVisible());
    EXPECT_FALSE(In().CursorLocked());
    EXPECT_FALSE(move->Enabled());
    EXPECT_FALSE(health->Enabled());
    EXPECT_TRUE(camera->ActiveSelf());
    EXPECT_FALSE(playerCanvas->ActiveSelf());
    EXPECT_TRUE(level->EndLevel);
    EXPECT_TRUE(endScreen->ActiveSelf());
    EXPECT_EQ(nameTxt->text, "Next Update :(");
    EXPECT_EQ(trophyTxt->text, "Next Update :(");
    EXPECT_EQ(timeTxt->text, "00:01");
    EXPECT_EQ(itemsTxt->text, "100%");
    EXPECT_EQ(secretsTxt->text, "100%");

    const float stopped = level->timer;
    // Four more seconds of frames, which would show as "00:05" if the timer still ran.
    Step(200, 0.02);
    EXPECT_FLOAT_EQ(level->timer, stopped);
    level->GenerateEndStats();
    EXPECT_EQ(timeTxt->text, "00:01") << "a second call repeats the same lines";
}

TEST_F(Progress, ASecondLevelManagerRemovesItsOwnObject)
{
    Create();
    Step(1);
    GameObject* other = Make("Other");
    // Held through a Ref because the object is expected to be gone after the next step: the Ref
    // then tests false, where a plain pointer would dangle.
    Ref<LevelManager> second(Add<LevelManager>(other));
    Create();
    Step(1);
    EXPECT_EQ(LevelManager::Instance(), level);
    EXPECT_FALSE(second);
}

TEST_F(Progress, KeysAreHeldByColour)
{
    Create();
    // None stands for no key needed, so it counts as held before any key has been given.
    EXPECT_TRUE(level->HasKey(KeyType::None));
    EXPECT_FALSE(level->HasKey(KeyType::RedKey));
    level->GiveKey(KeyType::YellowKey);
    EXPECT_TRUE(level->yellowKeys);
    EXPECT_TRUE(level->HasKey(KeyType::YellowKey));
    EXPECT_FALSE(level->HasKey(KeyType::GreenKey));
}

} // namespace

namespace {

TEST_F(Progress, WalkingIntoTheExitEndsTheLevelOnce)
{
    GameObject* exitObject = Make("Exit");
    exitObject->SetPosition({6, 1, 0});
    Add<BoxCollider>(exitObject)->SetTrigger(true);
    auto* exit = Add<LevelExit>(exitObject);
    // The call is stored as an object, a component name and a method name. The method is found by
    // its string, so renaming GenerateEndStats would not fail to compile here.
    exit->onExit.calls.push_back({Ref<GameObject>(&level->Object()), "LevelManager", "GenerateEndStats", {}});
    int calls = 0;
    // Counts how often the event fires, since a second GenerateEndStats would leave the same end
    // screen and could not be told from the first.
    exit->onExit.AddListener([&](const MessageArg&) { ++calls; });
    Create();
    // 0.6 s pass before the walk. As the time is rounded, the end screen reads "00:01" if the
    // player arrives between 0.5 and 1.5 s.
    Step(30, 0.02);
    EXPECT_FALSE(level->EndLevel);
    WalkInto(6);
    EXPECT_TRUE(level->EndLevel);
    EXPECT_TRUE(endScreen->ActiveSelf());
    EXPECT_EQ(timeTxt->text, "00:01");
    WalkInto(0);
    WalkInto(6);
    EXPECT_EQ(calls, 1);
}

TEST_F(Progress, TheKeysBoxShowsTheKeysHeld)
{
    GameObject* box = Make("Keys");
    auto* hud = Add<HudKeys>(box);
    GameObject* icons[4];
    const char* names[4] = {"Red", "Blue", "Yellow", "Green"};
    for (int i = 0; i < 4; ++i)
        icons[i] = Make(names[i], box);
    // The expectations below go by index, so this order must match `names`: 0 red, 1 blue, 2
    // yellow, 3 green.
    hud->redKey = icons[0];
    hud->blueKey = icons[1];
    hud->yellowKey = icons[2];
    hud->greenKey = icons[3];
    Create();
    Step(1);
    for (GameObject* icon : icons)
        EXPECT_FALSE(icon->ActiveSelf()) << icon->Name();
    // The icons are looked at only after another frame, in which the box takes up the keys given
    // here.
    level->GiveKey(KeyType::BlueKey);
    level->GiveKey(KeyType::GreenKey);
    Step(1);
    EXPECT_FALSE(icons[0]->ActiveSelf());
    EXPECT_TRUE(icons[1]->ActiveSelf());
    EXPECT_FALSE(icons[2]->ActiveSelf());
    EXPECT_TRUE(icons[3]->ActiveSelf());
}

/// Scene lists with test rooms among the levels: "Next level" goes to the next real level, and
/// from the last one to the menu.
TEST(LevelManagerNextLevel, SkipsTestRoomsAndEndsAtTheMenu)
{
    RegisterGameTypes();
    Log::SetEcho(false);
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("flatshot-next-level-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir / "scenes");
    for (const char* name : {"menu", "one", "range", "two"})
        std::ofstream(dir / "scenes" / (std::string(name) + ".json")) << R"({"objects": []})";
    // Scenes are numbered from 0 in this order: Menu 0, One 1, Range 2, Two 3. Only Range is
    // marked as not being a level.
    std::ofstream(dir / "scenes.json") << R"({"scenes": [
        {"name": "Menu", "file": "scenes/menu.json"}, {"name": "One", "file": "scenes/one.json"},
        {"name": "Range", "file": "scenes/range.json", "level": false}, {"name": "Two", "file": "scenes/two.json"}]})";
    EngineConfig config;
    config.contentDir = dir.string();
    Engine engine(config);
    ASSERT_TRUE(engine.LoadSceneList("scenes.json", nullptr));
    // The scene files are empty, so each call makes its own LevelManager. The frame after
    // NextLevel() carries out the scene change. `_instance` is static and outlives the scene, so
    // it is reset, or the next call's manager could be taken for a second one.
    auto next = [&] {
        GameObject* o = engine.GetScene().CreateObject("Level");
        o->AddComponent<LevelManager>()->NextLevel();
        engine.Frame(0.02);
        LevelManager::_instance.Reset();
        return engine.ActiveSceneName();
    };
    // Starts in One. The first call must pass over Range to reach Two; the second starts from Two,
    // the last level, and so ends at the menu.
    ASSERT_TRUE(engine.LoadSceneNow(1));
    EXPECT_EQ(next(), "Two");
    EXPECT_EQ(next(), "Menu");
    Log::SetEcho(true);
    std::filesystem::remove_all(dir);
}

} // namespace
