#pragma once
// A game scene with its own data folder and a fresh save store, for the settings and
// localization components.

#include "GameFixture.h"

#include "engine/core/Storage.h"
#include "game/save/TinySaveSystem.h"
#include "game/settings/LocalizationManager.h"
#include "game/settings/StringLocalization.h"

#include <cstdlib>
#include <filesystem>
#include <memory>

namespace fs::test {

class SettingsFixture : public GameFixture
{
protected:
    SettingsFixture()
    {
        char pattern[] = "/tmp/flatshot-settings-XXXXXX";
        dir = ::mkdtemp(pattern) ? pattern : "/tmp";
        Storage::SetDataDir(dir);
        TinySaveSystem::ResetForTests();
        TinySaveSystem::Initialize("Profile.bin");
    }
    ~SettingsFixture() override
    {
        TinySaveSystem::ResetForTests();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }

    /// A new run: the store as written to disk, read back.
    void Restart()
    {
        TinySaveSystem::SaveToDisk();
        TinySaveSystem::ResetForTests();
        TinySaveSystem::Initialize("Profile.bin");
    }

    static std::shared_ptr<LocalizationManager> Languages(std::vector<Language> lang)
    {
        auto m = std::make_shared<LocalizationManager>();
        m->lang = std::move(lang);
        return m;
    }

    std::string dir;
};

} // namespace fs::test
