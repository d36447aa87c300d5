#pragma once
// Level-data checks for a level's progress: every pickup can be collected, every listed secret
// can be found, and the level manager finds its end screen.

namespace fs {
class Engine;
}

/// Adds the checks to `engine` (run on every scene load and by --validate).
void AddLevelProgressChecks(fs::Engine& engine);
