// The episode's progress in the profile: best figures kept, the next level unlocked, all of it
// read back after a restart; and what the skill does to damage and ammunition pickups.

#include "level/ProgressScene.h"
#include "save/SaveFixture.h"

#include "game/enemies/Enemy.h"
#include "game/flow/Progression.h"
#include "game/flow/SkillFilter.h"

using namespace fs;
using namespace fs::test;

namespace {

// Progression answers with indexes into this list, so the order matters: the levels sit at 1, 3
// and 4, with the menu at 0 and the test room at 2.
std::vector<SceneEntry> Episode()
{
    return {{"MainMenu", "scenes/main_menu.json", true},
            {"Level1", "scenes/level1.json", true},
            {"Range", "scenes/tests/range.json", false},
            {"Level2", "scenes/level2.json", true},
            {"Level3", "scenes/level3.json", true}};
}

// A restart: the store forgets everything in memory and reads the profile file again.
void Restart()
{
    TinySaveSystem::ResetForTests();
    TinySaveSystem::Initialize("Profile.bin");
}

// Opens the store under the same file name that Restart() uses, so a restart reads back what the
// test wrote. The base set-up has to come first.
class ProgressionStore : public SaveFixture
{
protected:
    void SetUp() override
    {
        SaveFixture::SetUp();
        TinySaveSystem::Initialize("Profile.bin");
    }
};

TEST_F(ProgressionStore, AFinishedLevelUnlocksTheNextAndSurvivesARestart)
{
    const std::vector<SceneEntry> scenes = Episode();
    EXPECT_EQ(Progression::Levels(scenes), (std::vector<int>{1, 3, 4}))
        << "menu and test rooms are no levels";
    // With nothing finished, only the first level is open.
    EXPECT_EQ(Progression::Unlocked(scenes), (std::vector<int>{1}));
    EXPECT_EQ(Progression::FirstUnfinished(scenes), 1);

    // The figures are time, items found and their total, then secrets found and their total. No
    // save is called before the restart, so RecordFinish must reach the disk by itself.
    Progression::RecordFinish("Level1", {83.5f, 4, 6, 1, 2});
    Restart();
    EXPECT_EQ(Progression::Unlocked(scenes), (std::vector<int>{1, 3})) << "the test room is skipped";
    EXPECT_EQ(Progression::FirstUnfinished(scenes), 3);
    const LevelRecord r = Progression::Read("Level1");
    EXPECT_TRUE(r.finished);
    EXPECT_FLOAT_EQ(r.bestTime, 83.5f);
    EXPECT_EQ(r.items, 4);
    EXPECT_EQ(r.itemsTotal, 6);
    EXPECT_EQ(r.secrets, 1);
    EXPECT_EQ(r.secretsTotal, 2);
    EXPECT_FALSE(Progression::Read("Level2").finished);

    // Every level finished: "Continue" starts the episode over.
    Progression::RecordFinish("Level2", {10, 0, 0, 0, 0});
    Progression::RecordFinish("Level3", {10, 0, 0, 0, 0});
    EXPECT_EQ(Progression::Unlocked(scenes), (std::vector<int>{1, 3, 4}));
    EXPECT_EQ(Progression::FirstUnfinished(scenes), 1);
    // A list without levels gives -1, which callers must not use as an index.
    EXPECT_EQ(Progression::FirstUnfinished({{"MainMenu", "scenes/main_menu.json", true}}), -1);
}

TEST_F(ProgressionStore, ABetterPlayKeepsEachBestFigureAndAWorseOneChangesNothing)
{
    // Each figure is merged on its own, not the record as a whole: 120 beats 150 for time, 5 beats
    // 2 for items, and 1 beats 0 for secrets, so the result mixes both plays.
    Progression::RecordFinish("Level1", {120, 2, 6, 1, 2});
    Progression::RecordFinish("Level1", {150, 5, 6, 0, 2}); // slower, more items, fewer secrets
    LevelRecord r = Progression::Read("Level1");
    EXPECT_FLOAT_EQ(r.bestTime, 120);
    EXPECT_EQ(r.items, 5);
    EXPECT_EQ(r.secrets, 1);

    // The level changed: a new count of pickups replaces the old figure, even when lower.
    Progression::RecordFinish("Level1", {90, 3, 8, 1, 2});
    r = Progression::Read("Level1");
    EXPECT_FLOAT_EQ(r.bestTime, 90);
    EXPECT_EQ(r.items, 3);
    EXPECT_EQ(r.itemsTotal, 8);
}

TEST_F(ProgressionStore, TheSkillIsStoredAndAnOutOfRangeValueIsClamped)
{
    EXPECT_EQ(Progression::GetSkill(), Skill::Normal) << "a first start plays at normal";
    Progression::SetSkill(Skill::Easy);
    // The skill is saved explicitly here before the restart, unlike a finished level.
    ASSERT_TRUE(TinySaveSystem::SaveToDisk());
    Restart();
    EXPECT_EQ(Progression::GetSkill(), Skill::Easy);
    // Writes the raw key past SetSkill, as a damaged or foreign profile might hold it. The
    // clamping therefore happens on reading: 7 becomes Hard and -3 becomes Easy.
    TinySaveSystem::SetInt(Progression::kSkillKey, 7);
    EXPECT_EQ(Progression::GetSkill(), Skill::Hard);
    TinySaveSystem::SetInt(Progression::kSkillKey, -3);
    EXPECT_EQ(Progression::GetSkill(), Skill::Easy);
}

// The level scene with a save store in a fresh data folder.
class SkillScene : public ProgressScene
{
protected:
    void SetUp() override
    {
        // mkdtemp writes the final name over the X's, so this has to be a writable array and not a
        // string literal.
        char pattern[] = "/tmp/flatshot-skill-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        dir = pattern;
        // The folder must be set before the store opens its profile, and the store must be open
        // before the scene is built, since the game code in it reads the skill from there.
        ASSERT_TRUE(Storage::SetDataDir(dir));
        TinySaveSystem::ResetForTests();
        TinySaveSystem::Initialize("Profile.bin");
        ProgressScene::SetUp();
    }
    void TearDown() override
    {
        // Reverse order of the set-up: the scene goes first, then the store, then the folder. With
        // the error code, a failed removal does not throw.
        ProgressScene::TearDown();
        TinySaveSystem::ResetForTests();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    Scene& GetScene() { return engine.GetScene(); }
    std::string dir;
};

TEST_F(SkillScene, DamageAndAmmunitionPickupsFollowTheSkill)
{
    struct Case
    {
        Skill skill;
        float healthAfter20;       ///< from 100 health, no armour
        int shellsAfterPickupOf10; ///< from 0 shells
    };
    // Of 20 damage, Easy lets through 10, Normal 20 and Hard 30. Only Easy changes the pickup,
    // doubling 10 shells to 20; Hard gives the same 10 as Normal.
    const Case cases[] = {{Skill::Easy, 90, 20}, {Skill::Normal, 80, 10}, {Skill::Hard, 70, 10}};
    float x = 4;
    std::vector<GameObject*> pickups;
    // One pickup for each case, at x = 4, 8 and 12, so every skill has a fresh one to walk into.
    for (std::size_t i = 0; i < std::size(cases); ++i, x += 4) {
        GameObject* o = nullptr;
        BonusScript* b = Pickup("AmmoBonus", x, &o);
        b->ammoType = AmmoType::Shell;
        b->AmmoAmount = 10;
        pickups.push_back(o);
    }
    Create();
    Step(2);
    // Back to the first pickup; the loop below moves on by the same 4 m.
    x = 4;
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.skill));
        Progression::SetSkill(c.skill);
        // Health and armour are put back each time, or the damage of the last case would carry
        // over into the next figure.
        health->health = 100;
        health->armor = 0;
        health->TakeDamage(20);
        EXPECT_FLOAT_EQ(health->health, c.healthAfter20);
        gm->Shell = 0;
        WalkInto(x);
        EXPECT_EQ(gm->Shell, c.shellsAfterPickupOf10);
        x += 4;
    }
}

} // namespace

namespace {

// An empty list means every skill, and a name that matches no skill means none.
TEST_F(SkillScene, ObjectsThatNameSkillsAppearOnlyAtThem)
{
    struct Case
    {
        std::vector<std::string> skills;
        bool easy, normal, hard;
    };
    const Case cases[] = {
        {{}, true, true, true},
        {{"hard"}, false, false, true},
        {{"easy", "normal"}, true, true, false},
        {{"nightmare"}, false, false, false}, // --validate names it; the game leaves it out
    };
    // The skill is set before the objects are created, and a new set is made for each one, because
    // a filtered object is gone for good and cannot return when the skill changes.
    for (Skill skill : {Skill::Easy, Skill::Normal, Skill::Hard}) {
        Progression::SetSkill(skill);
        // Refs, because some of these objects will be destroyed before they are looked at.
        std::vector<Ref<GameObject>> objects;
        for (const Case& c : cases) {
            GameObject* o = Make("Marked");
            Add<SkillFilter>(o)->skills = c.skills;
            objects.emplace_back(o);
        }
        Create();
        Step();
        for (std::size_t i = 0; i < std::size(cases); ++i) {
            const Case& c = cases[i];
            const bool expected = skill == Skill::Easy ? c.easy : skill == Skill::Normal ? c.normal : c.hard;
            EXPECT_EQ(static_cast<bool>(objects[i]), expected)
                << "case " << i << " at skill " << static_cast<int>(skill);
            // Clears away the survivors so that the next skill starts with none of them; the Step
            // below lets the removal finish.
            if (GameObject* o = objects[i].Get())
                GetScene().Destroy(o);
        }
        Step();
    }
}

TEST_F(SkillScene, TheEndScreenAndThePauseScreenCountKillsAmongTheLevelsEnemies)
{
    // Looks at direct children only and gives null when there is no match, hence the assertion
    // before the results are used.
    auto child = [](GameObject* parent, const std::string& name) -> GameObject* {
        for (GameObject* c : parent->Children())
            if (c->Name() == name)
                return c;
        return nullptr;
    };
    GameObject* buttons = child(endScreen, "Button_Container");
    GameObject* pause = child(endScreen->Parent(), "PauseScreen");
    ASSERT_TRUE(buttons && pause);
    // The labels are found by name, so they must be in place before Create().
    Text* killsTxt = Label("Kills_txt", Make("Kills", buttons));
    Text* stats = Label("Stats", pause);
    std::vector<Enemy*> enemies;
    for (int i = 0; i < 3; ++i) {
        Enemy* e = Add<Enemy>(Make("Enemy " + std::to_string(i)));
        e->maxHealth = 10;
        enemies.push_back(e);
    }
    // One more, only on the hardest skill: at normal it is not among the level's enemies.
    GameObject* hardOnly = Make("Hard enemy");
    Add<Enemy>(hardOnly)->maxHealth = 10;
    Add<SkillFilter>(hardOnly)->skills = {"hard"};
    pause->SetActive(false); // as the level starts: hidden
    Create();
    Step();
    // 50 damage against 10 health is still one kill. One of three enemies gives 33.33333%; had the
    // fourth been counted, it would be 25%.
    enemies[0]->TakeDamage(50);
    // The figures are looked at only after the screen has been shown again, as when the player
    // pauses.
    pause->SetActive(true);
    Step();
    EXPECT_NE(stats->text.find("33.33333%"), std::string::npos) << stats->text;
    // Damage equal to the health left also kills, which makes two of three.
    enemies[1]->TakeDamage(10);
    level->GenerateEndStats();
    EXPECT_EQ(killsTxt->text, "66.66666%");
}

} // namespace
