#pragma once
// Level-data checks that look at a whole scene rather than at one component: every object
// tagged "Enemy" is a whole enemy.

namespace fs {
class Engine;
}

/// Adds the enemies' scene checks to `engine` (run on every scene load and by --validate).
void AddEnemyLevelChecks(fs::Engine& engine);
