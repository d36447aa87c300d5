#pragma once
// Taking the player out of play, as death and the end of a level both do: movement and health
// switched off, every child of the player hidden but the camera, so the level stays in view
// behind the screen that comes up (a child named "Canvas" goes whatever its tag).

namespace fs {
class Scene;
}

/// Does nothing when no object is tagged "Player".
void PutPlayerDown(fs::Scene& scene);
