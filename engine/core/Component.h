#pragma once
/// Components: small classes with public fields, attached to objects, called by the engine at
/// fixed moments.
///
/// Moments, in the order a component meets them: Awake (once, when its object is first active
/// in the scene), OnEnable (each time it becomes enabled and active), Start (once, before its
/// first Update or FixedUpdate), Update (each frame tick), FixedUpdate (each physics tick),
/// OnDisable, OnDestroy. Contacts, application quit, OnValidate (after a scene file is reloaded)
/// and OnDrawGizmos (the debug overlay) as they happen.

#include "engine/core/Asset.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "engine/core/TypeInfo.h"

#include <string_view>

namespace fs {

class Collider;
class Engine;
class GameObject;
class Scene;
struct Collision;

class Component : public Trackable
{
public:
    Component() = default;
    ~Component() override = default;

    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void OnDisable() {}
    virtual void Start() {}
    virtual void Update() {}
    virtual void FixedUpdate() {}
    virtual void OnTriggerEnter(Collider& /*other*/) {}
    virtual void OnTriggerExit(Collider& /*other*/) {}
    virtual void OnCollisionEnter(const Collision& /*collision*/) {}
    virtual void OnApplicationQuit() {}
    virtual void OnValidate() {}
    virtual void OnDrawGizmos() {}
    virtual void OnDestroy() {}
    /// For the scene's loop over thousands of Updates: asks the memory ahead for what the next
    /// Update will read beyond the component itself (its references' targets and tokens, its
    /// lists), a few components before that Update runs. It must change nothing and follow no
    /// pointer that may dangle: only addresses kept in the component itself are handed on.
    virtual void PrefetchUpdate() const {}

    GameObject& Object() const { return *object_; }
    Engine& Context() const;
    Scene& GetScene() const;

    bool Enabled() const { return enabled_; }
    /// Enabling runs OnEnable (and Start before the next tick); disabling runs OnDisable and stops
    /// the ticks. Timed routines keep running while only the component is disabled.
    void SetEnabled(bool enabled);
    bool IsActiveAndEnabled() const;

    /// The type's field table (name, fields, operations).
    const TypeInfoBase& Type() const { return *type_; }

    template <class T> T* GetComponent() const;

    // ---- timed routines ----
    /// Runs `routine` at once up to its first wait, then once per frame as its waits end.
    /// A routine started on a component whose object is inactive does not run.
    RoutineHandle StartRoutine(Routine routine, std::string_view name = {});
    void StopRoutine(RoutineHandle handle);
    /// Stops every routine of this component started under `name`.
    void StopRoutines(std::string_view name);
    void StopAllRoutines();

    // ---- clocks, for convenience ----
    /// Frame time in seconds of game time (the fixed step inside FixedUpdate).
    float DeltaTime() const;

private:
    friend class Scene;
    friend class GameObject;
    friend class SceneBuilder;
    GameObject* object_ = nullptr;
    const TypeInfoBase* type_ = nullptr;
    bool enabled_ = true;
    bool awakened_ = false;
    bool started_ = false;
    bool enableCalled_ = false;
    bool startQueued_ = false;
};

/// Fills the engine-moment flags and the factory of T's field table.
template <class T> void FillMoments(TypeInfo<T>& info)
{
    if constexpr (std::is_base_of_v<Component, T>) {
        if constexpr (!std::is_same_v<decltype(&T::Update), void (Component::*)()>)
            info.moments |= kHasUpdate;
        if constexpr (!std::is_same_v<decltype(&T::FixedUpdate), void (Component::*)()>)
            info.moments |= kHasFixedUpdate;
        if constexpr (!std::is_same_v<decltype(&T::OnDrawGizmos), void (Component::*)()>)
            info.moments |= kHasDrawGizmos;
        if constexpr (!std::is_same_v<decltype(&T::OnApplicationQuit), void (Component::*)()>)
            info.moments |= kHasApplicationQuit;
        if constexpr (!std::is_same_v<decltype(&T::PrefetchUpdate), void (Component::*)() const>)
            info.moments |= kHasPrefetchUpdate;
        if constexpr (std::is_default_constructible_v<T> && !std::is_abstract_v<T>)
            info.createComponent = [] { return std::unique_ptr<Component>(new T()); };
        info.size = sizeof(T);
        info.componentSelf = [](Component* c) -> void* { return static_cast<T*>(c); };
        info.componentSelfConst = [](const Component* c) -> const void* { return static_cast<const T*>(c); };
    } else if constexpr (std::is_default_constructible_v<T>) {
        info.createShared = [] { return std::shared_ptr<void>(std::make_shared<T>()); };
        if constexpr (std::is_base_of_v<Asset, T>)
            info.createAsset = [] { return std::shared_ptr<Asset>(std::make_shared<T>()); };
    }
}

template <class T> TypeInfo<T>& TypeOf()
{
    static TypeInfo<T>* info = [] {
        auto* i = new TypeInfo<T>();
        if constexpr (Describable<T>)
            T::Describe(*i);
        FillMoments(*i);
        return i;
    }();
    return *info;
}

} // namespace fs
