#pragma once
/// The engine's one context: the scene, clocks, input, random numbers, assets, the scene list
/// and the services. It runs the frame in this order:
///  1. input is polled (held, went down this frame, axes, pointer, touches);
///  2. frame time = real time since the last frame (capped at 1/3 s) x time scale;
///  3. pending Starts;
///  4. physics ticks: for each whole fixed step of accumulated game time, pending Starts, every
///     FixedUpdate, then the physics world steps and delivers contacts;
///  5. pending Starts again, every Update (in creation order), then the services' after-update;
///  6. timed routines whose wait is over resume;
///  7. removals due this frame happen, then a requested scene load;
///  8. render.

#include "engine/core/Contexts.h"
#include "engine/core/DebugDraw.h"
#include "engine/core/Input.h"
#include "engine/core/Random.h"
#include "engine/core/Scene.h"
#include "engine/core/Subsystem.h"
#include "engine/core/Time.h"

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

namespace fs {

class AssetLibrary;

struct SceneEntry
{
    std::string name;
    /// Path inside the content folder.
    std::string file;
    /// A level a player plays through (false for test rooms): "next level" skips the others.
    bool level = true;
    /// Key of the name players see in the game's translation table ("level.level1"); empty for
    /// none, and the scene's own name is shown.
    std::string title{};
};

/// Settings the scene list gives every level (navigation builds read these).
struct WorldSettings
{
    Vec3 gravity{0, -9.81f, 0};
    float agentRadius = 0.4f;
    float agentHeight = 1.8f;
    float stepHeight = 0.45f;
    float walkableSlope = 45.0f;
    /// Layer collision matrix: bit j of row i set when layers i and j do NOT touch.
    std::uint32_t ignoreLayers[32] = {};
};

struct EngineConfig
{
    /// Folder holding content (scenes, templates, art); asset paths are relative to it.
    std::string contentDir = "content";
    std::uint64_t seed = 1;
    float fixedDeltaTime = 0.02f;
};

class Engine
{
public:
    explicit Engine(EngineConfig config = {});
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    Scene& GetScene() { return *scene_; }
    Time& GetTime() { return time_; }
    const Time& GetTime() const { return time_; }
    Input& GetInput() { return input_; }
    Random& GetRandom() { return random_; }
    DebugDraw& Debug() { return debug_; }
    AssetLibrary& Assets() { return *assets_; }
    const EngineConfig& Config() const { return config_; }

    // ---- the frame ----
    /// Runs one whole frame; `realDeltaSeconds` is the real time since the last frame.
    void Frame(double realDeltaSeconds);
    /// Called at step 1 of each frame before the input is resolved (the platform pumps its events
    /// and the recorded input is applied there).
    std::function<void(Engine&)> pollInput;
    /// Whether the debug overlay (gizmos) is drawn.
    bool drawGizmos = false;

    // ---- scenes ----
    /// Reads the scene list ("scenes.json" in the content folder). False, with errors, when bad.
    bool LoadSceneList(const std::string& assetPath, LoadErrors* errors);
    const std::vector<SceneEntry>& SceneList() const { return sceneList_; }
    const std::vector<std::string>& LayerNames() const { return layerNames_; }
    const WorldSettings& World() const { return world_; }
    WorldSettings& World() { return world_; }
    /// Index of a scene by its name or number text, -1 when unknown.
    int SceneIndex(std::string_view nameOrNumber) const;

    /// Asks for a scene to be loaded at the end of this frame.
    void LoadScene(int index);
    void LoadScene(std::string_view name);
    /// Loads a scene now (start-up, tests). A scene that does not load is refused whole: the
    /// current objects stay, `errors` says why and LastSceneError() keeps the message.
    bool LoadSceneNow(int index, LoadErrors* errors = nullptr);
    int ActiveSceneIndex() const { return activeScene_; }
    const std::string& ActiveSceneName() const { return activeSceneName_; }
    /// The message of the last scene that failed to load ("" when none), for the menu to show.
    const std::string& LastSceneError() const { return lastSceneError_; }
    /// The "settings" object of the active scene's file (fog, ambient light, ...), or null.
    const Json& SceneSettings() const { return *sceneSettings_; }
    void ClearSceneError() { lastSceneError_.clear(); }

    /// Reads a scene file into the current scene without creating its objects, for checking.
    /// Returns every problem (level data checks included).
    /// A file that has no "objects" and is not in the scene list is checked as a template; a part
    /// that a listed scene includes (or one in "scenes/parts/") is checked without the level-wide checks.
    LoadErrors ValidateSceneFile(const std::string& filePath);

    /// Level-data checks run on every scene before it starts (and by --validate).
    void
    AddSceneCheck(std::function<void(Scene&, const std::vector<GameObject*>& roots, ValidateContext&)> check)
    {
        sceneChecks_.push_back(std::move(check));
    }

    // ---- quitting ----
    void Quit() { quitRequested_ = true; }
    bool QuitRequested() const { return quitRequested_; }
    /// Delivers OnApplicationQuit to every component that wants it (once).
    void NotifyApplicationQuit();

    // ---- services ----
    template <class T> T* AddSubsystem(std::unique_ptr<T> s)
    {
        T* raw = s.get();
        subsystems_.push_back(std::move(s));
        for (auto& [type, service] : subsystemsByType_)
            if (type == typeid(T)) {
                service = raw;
                return raw;
            }
        subsystemsByType_.emplace_back(typeid(T), raw);
        return raw;
    }
    /// The service of type T, or null. There are a handful: a short list beats a hash table.
    template <class T> T* Get() const
    {
        for (const auto& [type, service] : subsystemsByType_)
            if (type == typeid(T))
                return static_cast<T*>(service);
        return nullptr;
    }
    const std::vector<std::unique_ptr<Subsystem>>& Subsystems() const { return subsystems_; }

private:
    void DoLoad(int index);

    EngineConfig config_;
    Time time_;
    Input input_;
    Random random_;
    DebugDraw debug_;
    std::unique_ptr<AssetLibrary> assets_;
    std::unique_ptr<Scene> scene_;
    std::vector<std::unique_ptr<Subsystem>> subsystems_;
    std::vector<std::pair<std::type_index, Subsystem*>> subsystemsByType_;

    std::vector<SceneEntry> sceneList_;
    std::vector<std::string> layerNames_;
    WorldSettings world_;
    int activeScene_ = -1;
    std::string activeSceneName_;
    std::optional<int> requestedScene_;
    std::string lastSceneError_;
    std::unique_ptr<Json> sceneSettings_; // never null
    bool quitRequested_ = false;
    bool quitNotified_ = false;
    std::vector<std::function<void(Scene&, const std::vector<GameObject*>&, ValidateContext&)>> sceneChecks_;
    /// Every file the listed scenes include, directly or through other parts.
    std::set<std::string> IncludedParts();
};

} // namespace fs
