#pragma once
// Everything the game is made of, registered in one place: component types for the level files,
// services for the frame, and the level-data checks.

#include "engine/render/Renderer.h"

#include <memory>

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

/// Adds the services (physics, navigation, audio, UI, rendering, ...) and the level-data checks
/// to an engine. `renderer` (on the window's context) draws the frames; without one nothing is
/// drawn, but the game plays the same.
void AddServices(Engine& engine, const ModuleOptions& options,
                 std::unique_ptr<render::Renderer> renderer = {});

} // namespace fs::app
