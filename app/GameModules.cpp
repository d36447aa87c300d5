#include "GameModules.h"

#include "engine/core/Engine.h"

namespace fs::app {

void RegisterTypes()
{
    // Core types (Brush, MapGrid, Material) register with the engine itself.
}

void AddServices(Engine& engine, const ModuleOptions& options)
{
    (void)engine;
    (void)options;
}

} // namespace fs::app
