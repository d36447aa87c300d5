#pragma once
/// The scene: every object of the running level (and those kept across loads), their engine
/// moments, timed routines, lookups and removal.
///
/// The Engine drives the frame; the scene carries out the steps: pending Starts, FixedUpdates,
/// Updates (in the order components were created), routines, removals.

#include "engine/core/GameObject.h"
#include "engine/core/Routine.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace fs {

class Engine;
class Template;

class Scene
{
public:
    explicit Scene(Engine& engine);
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    Engine& GetEngine() const { return engine_; }

    // ---- making objects ----
    /// A new empty object, active; created at once when its parent is active (or it is a root).
    GameObject* CreateObject(std::string name, GameObject* parent = nullptr);
    /// A copy of a template at a world position and rotation, with or without a parent.
    GameObject* Instantiate(const Template& tmpl, Vec3 position, Quat rotation, GameObject* parent = nullptr);

    // ---- removal ----
    /// Removes an object (and its descendants) at the end of the frame, or after `delaySeconds`
    /// of game time.
    void Destroy(GameObject* object, double delaySeconds = 0);
    /// Removes an object now: OnDisable and OnDestroy run at once, references read as empty at
    /// once; memory is freed at the end of the frame.
    void DestroyImmediate(GameObject* object);
    /// Removes one component at the end of the frame.
    void Destroy(Component* component);
    /// Keeps a root object (with its subtree) across scene loads.
    void DontDestroyOnLoad(GameObject* object);

    // ---- lookups (active objects only) ----
    GameObject* FindWithTag(std::string_view tag) const;
    /// The same, telling also how many active objects carry the tag.
    GameObject* FindWithTag(std::string_view tag, std::size_t& activeCount) const;
    /// By name anywhere, or by path ("GameManager/Canvas/EndScreen") from a root; active only.
    GameObject* Find(std::string_view nameOrPath) const;
    template <class T> T* FindComponent() const
    {
        for (GameObject* r : roots_)
            if (T* c = r->GetComponentInChildren<T>(false))
                return c;
        return nullptr;
    }
    template <class T> std::vector<T*> FindComponents(bool includeInactive = false) const
    {
        std::vector<T*> out;
        ForEachObject([&](GameObject& o) {
            if (includeInactive || o.ActiveInHierarchy())
                for (T* c : o.GetComponents<T>())
                    out.push_back(c);
        });
        return out;
    }

    const std::vector<GameObject*>& Roots() const { return roots_; }
    /// Moves on whenever an object comes or goes, changes its parent or its name, gets a component
    /// or loses one: what ForEachObject visits, in what order, with what components and names, may
    /// have changed. While it stands, no object or component of the scene has been removed.
    std::uint64_t StructureVersion() const { return structureVersion_; }
    /// Moves on whenever an object comes, goes, is switched on or off or changes its tag: with
    /// StructureVersion, what the lookups among active objects find may have changed.
    std::uint64_t ActivityVersion() const { return tagsVersion_; }
    /// Every object (active or not, not removed), depth first in hierarchy order.
    void ForEachObject(const std::function<void(GameObject&)>& visit) const;
    std::size_t ObjectCount() const;

    // ---- frame steps, called by the Engine ----
    void RunPendingStarts();
    void RunFixedUpdates();
    void RunUpdates();
    void ResumeRoutines();
    void ProcessRemovals();
    void DrawGizmos();
    void NotifyApplicationQuit();

    // ---- scene loads ----
    /// Removes every root that is not kept across loads (now, with OnDisable/OnDestroy), except
    /// those in `keep` (a level just read).
    void UnloadNonPersistent(const std::vector<GameObject*>& keep = {});
    /// An object built by the scene loader: in the scene but not yet created (no Awake).
    GameObject* NewUncreatedObject(std::string name, GameObject* parent);
    /// Runs creation (Awake, OnEnable) for a loaded root and its active subtree.
    void CreateLoadedRoot(GameObject* root);

    // ---- used by objects and components ----
    RoutineHandle StartRoutine(Component& owner, Routine routine, std::string_view name);
    void StopRoutine(Component& owner, RoutineHandle handle);
    void StopRoutines(Component& owner, std::string_view name);
    void StopAllRoutines(Component& owner);
    std::size_t RunningRoutineCount() const;

    void OnActivated(GameObject* object);
    void OnDeactivated(GameObject* object);
    void OnComponentAttached(GameObject* object, Component* component);
    void OnComponentEnabledChanged(Component* component);
    void OnTagChanged(GameObject* object, const std::string& oldTag);
    void AddRoot(GameObject* object);
    void RemoveRoot(GameObject* object);
    void OnChildrenChanged() { ++structureVersion_; }

private:
    struct RoutineEntry
    {
        std::uint64_t id = 0;
        Component* owner = nullptr;
        std::string name;
        Routine::Handle handle;
        RoutineWait wait;
        /// The frame in which it last waited; -1 for before the first frame.
        std::int64_t suspendFrame = 0;
        double wakeGameTime = 0;
        double wakeRealTime = 0;
        bool running = false;
        bool dead = false;
    };

    GameObject* NewObject(std::string name, GameObject* parent);
    void Create(GameObject* object);
    void Activate(GameObject* object);
    void Deactivate(GameObject* object);
    void CreateComponent(Component* c);
    void EnableComponent(Component* c);
    void DisableComponent(Component* c);
    void QueueStart(Component* c);
    void RemoveNow(GameObject* object);
    void RemoveComponentNow(Component* component);
    void Resume(RoutineEntry& e);
    void Kill(RoutineEntry& e);
    void NoteWait(RoutineEntry& e);
    void CompactLists();

    Engine& engine_;
    std::vector<std::unique_ptr<GameObject>> objects_;
    std::vector<GameObject*> roots_;
    struct TagHash
    {
        using is_transparent = void;
        std::size_t operator()(std::string_view tag) const { return std::hash<std::string_view>{}(tag); }
    };
    std::unordered_map<std::string, std::vector<GameObject*>, TagHash, std::equal_to<>> byTag_;
    std::vector<std::unique_ptr<GameObject>> graveyard_;
    std::vector<std::unique_ptr<Component>> componentGraveyard_;

    std::vector<Component*> updates_;
    std::vector<Component*> fixedUpdates_;
    std::vector<Component*> gizmos_;
    std::vector<Component*> quitters_;
    std::vector<Component*> pendingStarts_;
    bool listsDirty_ = false;

    struct PendingRemoval
    {
        Ref<GameObject> object;
        double dueTime = 0;
    };
    std::vector<PendingRemoval> pendingRemovals_;
    std::vector<Ref<Component>> pendingComponentRemovals_;

    std::vector<std::unique_ptr<RoutineEntry>> routines_;
    std::uint64_t nextRoutineId_ = 1;
    std::uint64_t nextSerial_ = 1;
    std::uint64_t tagsVersion_ = 1; // moves on whenever FindWithTag's answer may change
    std::uint64_t structureVersion_ = 1;
    struct TagMemo
    {
        std::string tag;
        GameObject* found = nullptr;
        std::size_t count = 0;
        std::uint64_t version = 0;
    };
    // Every enemy asks for the player and the camera in turn: one answer kept per tag.
    static constexpr std::size_t kTagMemos = 4;
    mutable TagMemo tagMemos_[kTagMemos];
    mutable std::size_t nextTagMemo_ = 0;
};

} // namespace fs
