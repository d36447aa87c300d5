#pragma once
// Everything the game is made of, registered in one place: component types for the level files,
// services for the frame, and the level-data checks.

#include "engine/render/Renderer.h"

#include <memory>

namespace fs {
class Engine;
class Window;
} // namespace fs

namespace fs::app {

struct ModuleOptions
{
    bool headless = false;
    bool noAds = false;
    /// The game's window, if it has one (the settings menu changes its mode).
    Window* window = nullptr;
    /// Only checking level files (--validate): nothing in the data folder is touched.
    bool validating = false;
};

/// Registers every component and data type the level files may name. Safe to call twice.
void RegisterTypes();

/// Adds the services (physics, navigation, audio, UI, rendering, ...) and the level-data checks
/// to an engine. `renderer` (on the window's context) draws the frames; without one nothing is
/// drawn, but the game plays the same.
void AddServices(Engine& engine, const ModuleOptions& options,
                 std::unique_ptr<render::Renderer> renderer = {});

} // namespace fs::app
