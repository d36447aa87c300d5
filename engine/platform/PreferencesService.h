#pragma once
/// The preferences store of the run (Preferences.h), shared by everything that keeps a small
/// setting there (the music and effects volumes). Read once when the service is made; changes
/// are written back within half a second of real time, and when the service goes.

#include "engine/core/Subsystem.h"
#include "engine/platform/Preferences.h"

#include <string>

namespace fs {

class Engine;

class PreferencesService : public Subsystem
{
public:
    /// `filePath`: usually Storage::DataPath(Preferences::kFileName).
    PreferencesService(Engine& engine, std::string filePath);
    ~PreferencesService() override;

    float GetFloat(const std::string& key, float defaultValue) const
    {
        return prefs_.GetFloat(key, defaultValue);
    }
    void SetFloat(const std::string& key, float value);
    std::int32_t GetInt(const std::string& key, std::int32_t defaultValue) const
    {
        return prefs_.GetInt(key, defaultValue);
    }
    void SetInt(const std::string& key, std::int32_t value);
    bool HasKey(const std::string& key) const { return prefs_.HasKey(key); }

    /// Writes the changes now (does nothing when there are none).
    void Flush();
    void AfterUpdates(float deltaTime) override;

private:
    Engine& engine_;
    Preferences prefs_;
    bool dirty_ = false;
    double changedAt_ = 0;
};

} // namespace fs
