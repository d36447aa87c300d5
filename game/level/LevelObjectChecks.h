#pragma once
// Level-data checks that look at a whole scene for the level objects.

namespace fs {
class Engine;
}

/// A door that needs a key in a scene without a LevelManager (it could never open).
void AddLevelObjectChecks(fs::Engine& engine);
