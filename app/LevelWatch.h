#pragma once
// The level maker's loop: a level that reloads itself when its files change, keeping the
// player where they stood and looked, and a readable list of problems on screen when an edit
// breaks it (the level as it was stays playable). Also `--warp`: the player starts elsewhere.

#include "engine/core/Math.h"

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "engine/core/Contexts.h"

namespace fs {
class Engine;
class Scene;
} // namespace fs

namespace fs::app {

/// Where the player stands and looks.
struct PlayerPlace
{
    bool found = false;
    Vec3 position{0};
    Quat rotation{1, 0, 0, 0};
    float pitch = 0; ///< degrees, the view's up and down
};

PlayerPlace TakePlace(Scene& scene);
/// Puts the player (the object tagged "Player") at `place`; false when the scene has none.
bool PutPlace(Scene& scene, const PlayerPlace& place);

class LevelWatch
{
public:
    /// Watches the files of scene `sceneIndex` of `engine`'s list: the scene list, the scene's
    /// file and every level file it can use (the JSON files under scenes/ and templates/).
    LevelWatch(Engine& engine, int sceneIndex);

    /// Call once a frame, after it: looks at the files every so often (a quarter of a second of
    /// real time) and reloads the level when one changed.
    void AfterFrame(long long frame);

    /// Looks at the files now; true when one changed since the last look.
    bool FilesChanged();
    /// Reloads the level now (`frame` < 0: its first load); false (with the problems shown) when
    /// the edit broke it.
    bool Reload(long long frame);
    /// Lists what the last reload found wrong over whatever scene is up.
    void ShowProblems();

private:
    using Stamps = std::map<std::string, std::filesystem::file_time_type>;
    Stamps Look() const;

    Engine& engine_;
    int scene_;
    Stamps stamps_;
    std::vector<LoadError> problems_;
    std::chrono::steady_clock::time_point lastLook_;
};

} // namespace fs::app
