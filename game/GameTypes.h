#pragma once
// Every component and data type of the game, by the names level files use.

namespace fs {
class Engine;
}

/// Registers the game's types. Safe to call more than once.
void RegisterGameTypes();

/// Level-data checks that look at a whole scene (the game manager's screens, the player, ...).
void AddGameSceneChecks(fs::Engine& engine);
