#pragma once
// Level-data checks that look at a whole scene rather than at one component: every object
// tagged "Enemy" is a whole enemy.

namespace fs {
class Engine;
class ValidateContext;
} // namespace fs
class Enemy;

/// Adds the enemies' scene checks to `engine` (run on every scene load and by --validate).
void AddEnemyLevelChecks(fs::Engine& engine);

/// The dead picture has one author: an enemy whose Animator, DynamicBillboardChange and body
/// (Enemy.deadBody) would take turns drawing its corpse (a walking frame on a dead body) is
/// named, with what to change.
void CheckDeadPicture(const Enemy& body, fs::ValidateContext& ctx);
