#include "engine/platform/PreferencesService.h"

#include "engine/core/Engine.h"

namespace fs {

namespace {

// A slider dragged across its track changes the value every frame: one write for the drag.
constexpr double kWriteDelaySeconds = 0.5;

} // namespace

PreferencesService::PreferencesService(Engine& engine, std::string filePath)
    : engine_(engine), prefs_(std::move(filePath))
{
    prefs_.Load();
}

PreferencesService::~PreferencesService()
{
    Flush();
}

void PreferencesService::SetFloat(const std::string& key, float value)
{
    prefs_.SetFloat(key, value);
    dirty_ = true;
    changedAt_ = engine_.GetTime().realtimeSinceStartup;
}

void PreferencesService::SetInt(const std::string& key, std::int32_t value)
{
    prefs_.SetInt(key, value);
    dirty_ = true;
    changedAt_ = engine_.GetTime().realtimeSinceStartup;
}

void PreferencesService::Flush()
{
    // One try per change: a failed write is logged by the store and not retried every frame.
    if (!dirty_)
        return;
    dirty_ = false;
    prefs_.Save();
}

void PreferencesService::AfterUpdates(float)
{
    if (dirty_ && engine_.GetTime().realtimeSinceStartup - changedAt_ >= kWriteDelaySeconds)
        Flush();
}

} // namespace fs
