#pragma once
// Everything the game is made of, registered in one place: component types for the level files,
// services for the frame, and the level-data checks.

namespace fs {
class Engine;
}

namespace fs::app {

struct ModuleOptions
{
    bool headless = false;
    bool noAds = false;
};

/// Registers every component and data type the level files may name. Safe to call twice.
void RegisterTypes();

/// Adds the services (physics, navigation, audio, ...) and the level-data checks to an engine.
void AddServices(Engine& engine, const ModuleOptions& options);

} // namespace fs::app
