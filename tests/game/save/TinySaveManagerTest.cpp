/*
 * Checks TinySaveManager inside a running Engine: activating its object makes the store usable,
 * quitting writes the profile, and its dontDestroyOnLoad flag makes the object persistent.
 */
#include "SaveFixture.h"

#include "engine/core/Engine.h"
#include "engine/core/TypeRegistry.h"
#include "game/save/TinySaveManager.h"

namespace fs {
namespace {

class SaveManagerTest : public SaveFixture
{};

TEST_F(SaveManagerTest, CreatingAManagerInitialisesTheStoreAndQuittingWritesIt)
{
    {
        Engine engine;
        GameObject* o = engine.GetScene().CreateObject("SaveManager");
        o->SetActive(false);
        o->AddComponent<TinySaveManager>();
        o->SetActive(true);
        TinySaveSystem::SetInt("settings_quality", 2);
        EXPECT_EQ(TinySaveSystem::GetInt("settings_quality", 7), 2);
        EXPECT_FALSE(Storage::FileExists(Storage::DataPath("Profile.bin"))) << "setters change memory only";
        engine.NotifyApplicationQuit();
        EXPECT_TRUE(Storage::FileExists(Storage::DataPath("Profile.bin")));
    }
    // Forgets the values in memory, so the 2 read below can only come from the file.
    TinySaveSystem::ResetForTests();
    TinySaveSystem::Initialize("Profile.bin");
    EXPECT_EQ(TinySaveSystem::GetInt("settings_quality", 7), 2);
}

TEST_F(SaveManagerTest, AManagerKeptAcrossLoadsStaysWithItsObject)
{
    Engine engine;
    GameObject* o = engine.GetScene().CreateObject("SaveManager");
    o->SetActive(false);
    // Set while the object is still inactive, so the flag is in place by the time SetActive(true)
    // brings the manager to life.
    o->AddComponent<TinySaveManager>()->dontDestroyOnLoad = true;
    o->SetActive(true);
    EXPECT_TRUE(o->Persistent());
}

} // namespace
} // namespace fs
