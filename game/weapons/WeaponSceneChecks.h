#pragma once
// Level checks that look at more than one object: what bursts and weapons need of the camera.

namespace fs {
class Engine;
}

void AddWeaponSceneChecks(fs::Engine& engine);
