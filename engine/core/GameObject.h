#pragma once
/// Objects of the scene: a name, a tag, a layer, an active flag, a place in the hierarchy, a
/// transform and ordered components.
///
/// The transform is local (relative to the parent) and derived world values are cached. An
/// object is active in the scene when it and every ancestor are active. Lookups of children by
/// name or path also find inactive children; the scene-wide lookups find active objects only.

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/MessageArg.h"
#include "engine/core/Ref.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace fs {

class Scene;
class Engine;

enum class Space
{
    Self,
    World
};

class GameObject : public Trackable
{
public:
    explicit GameObject(std::string name = "GameObject");
    ~GameObject() override;

    // ---- identity ----
    const std::string& Name() const { return name_; }
    /// Lookups by name kept by the scene's users follow: a rename moves the scene's structure
    /// version on.
    void SetName(std::string name);
    const std::string& Tag() const { return tag_; }
    void SetTag(std::string tag);
    bool CompareTag(std::string_view tag) const { return tag_ == tag; }
    /// 0..31.
    int Layer() const { return layer_; }
    void SetLayer(int layer);
    /// The level file's "id", for "@id" references.
    const std::string& LevelId() const { return levelId_; }
    void SetLevelId(std::string id) { levelId_ = std::move(id); }

    // ---- activity ----
    bool ActiveSelf() const { return activeSelf_; }
    bool ActiveInHierarchy() const { return activeInHierarchy_; }
    /// Activating runs Awake (first time) and OnEnable on the components of the object and its
    /// active descendants; deactivating runs OnDisable, stops their ticks and ends their routines.
    /// Setting the state it already has does nothing.
    void SetActive(bool active);
    /// True once removed (references to it then read as empty).
    bool Removed() const { return removed_; }

    // ---- hierarchy ----
    GameObject* Parent() const { return parent_; }
    const std::vector<GameObject*>& Children() const { return children_; }
    /// Re-parents; with `keepWorld` the world position, rotation and scale are kept.
    void SetParent(GameObject* parent, bool keepWorld = true);
    /// Direct child by name (active or not), or nullptr.
    GameObject* FindChild(std::string_view childName) const;
    /// Descendant by a path of names joined by "/" (active or not), or nullptr.
    GameObject* FindPath(std::string_view path) const;
    /// Names from the root down, joined by "/".
    std::string Path() const;
    bool IsDescendantOf(const GameObject* ancestor) const;

    // ---- transform (metres, unit quaternions, Euler degrees) ----
    Vec3 LocalPosition() const { return localPosition_; }
    void SetLocalPosition(Vec3 p);
    Quat LocalRotation() const { return localRotation_; }
    void SetLocalRotation(Quat q);
    Vec3 LocalScale() const { return localScale_; }
    void SetLocalScale(Vec3 s);
    Vec3 LocalEulerAngles() const { return ToEuler(localRotation_); }
    void SetLocalEulerAngles(Vec3 degrees) { SetLocalRotation(FromEuler(degrees)); }

    Vec3 Position() const
    {
        if (worldDirty_)
            UpdateWorld();
        return worldPosition_;
    }
    void SetPosition(Vec3 p);
    Quat Rotation() const
    {
        if (worldDirty_)
            UpdateWorld();
        return worldRotation_;
    }
    void SetRotation(Quat q);
    /// World scale (products of local scales; shear from rotated non-uniform parents is ignored).
    Vec3 LossyScale() const;
    Vec3 EulerAngles() const { return ToEuler(Rotation()); }
    void SetEulerAngles(Vec3 degrees) { SetRotation(FromEuler(degrees)); }
    void SetPositionAndRotation(Vec3 p, Quat q);

    Vec3 Forward() const { return Rotation() * kForward; }
    Vec3 Right() const { return Rotation() * kRight; }
    Vec3 Up() const { return Rotation() * kUp; }

    /// Turns the object so its forward axis points at `target` (world), its up as close to `up`.
    void LookAt(Vec3 target, Vec3 up = kUp);
    /// Rotates by Euler degrees, about the object's own axes (Self) or the world's.
    void Rotate(Vec3 eulerDegrees, Space space = Space::Self);
    void Rotate(Vec3 axis, float degrees, Space space = Space::Self);
    void Translate(Vec3 offset, Space space = Space::Self);

    Mat4 LocalToWorldMatrix() const;
    Vec3 TransformPoint(Vec3 local) const;
    Vec3 InverseTransformPoint(Vec3 world) const;
    Vec3 TransformDirection(Vec3 local) const { return Rotation() * local; }
    Vec3 InverseTransformDirection(Vec3 world) const { return glm::inverse(Rotation()) * world; }

    /// Grows whenever the world transform changes (also through a parent), so systems that mirror
    /// objects (physics, rendering) can tell what moved.
    std::uint32_t TransformVersion() const { return transformVersion_; }
    /// For loops over thousands of objects: asks the memory ahead for what TransformVersion and
    /// the world place read.
    void PrefetchTransform() const { __builtin_prefetch(&transformVersion_); }

    // ---- components ----
    const std::vector<std::unique_ptr<Component>>& Components() const { return components_; }

    template <class T> T* GetComponent() const
    {
        for (const auto& c : components_)
            if (auto* p = dynamic_cast<T*>(c.get()); p && !p->IsDestroyed())
                return p;
        return nullptr;
    }
    template <class T> std::vector<T*> GetComponents() const
    {
        std::vector<T*> out;
        for (const auto& c : components_)
            if (auto* p = dynamic_cast<T*>(c.get()); p && !p->IsDestroyed())
                out.push_back(p);
        return out;
    }
    /// Searches this object, then its descendants (depth first).
    template <class T> T* GetComponentInChildren(bool includeInactive = false) const
    {
        if (includeInactive || activeInHierarchy_ || !scene_)
            if (T* p = GetComponent<T>())
                return p;
        for (GameObject* c : children_)
            if (T* p = c->GetComponentInChildren<T>(includeInactive))
                return p;
        return nullptr;
    }
    template <class T> T* GetComponentInParent() const
    {
        for (const GameObject* o = this; o; o = o->parent_)
            if (T* p = o->GetComponent<T>())
                return p;
        return nullptr;
    }
    /// Adds a component; on an active object it is created at once (Awake, OnEnable).
    template <class T> T* AddComponent()
    {
        auto c = std::make_unique<T>();
        T* raw = c.get();
        AttachComponent(std::move(c), &TypeOf<T>());
        return raw;
    }
    /// Adds a component made elsewhere (the scene loader); `type` must describe it.
    Component* AttachComponent(std::unique_ptr<Component> component, const TypeInfoBase* type);
    /// A component by its type's registered name, or nullptr.
    Component* GetComponentByTypeName(std::string_view typeName) const;

    // ---- messages ----
    /// Delivers a named message to every enabled component of this object that handles it (only
    /// while the object is active); no receiver is required.
    void SendMessage(MessageId message, const MessageArg& arg = {});
    void SendMessage(std::string_view message, const MessageArg& arg = {})
    {
        SendMessage(MessageId(message), arg);
    }

    // ---- scene ----
    Scene* GetScene() const { return scene_; }
    Engine& Context() const;
    /// Kept across scene loads (only meaningful on a root object).
    bool Persistent() const { return persistent_; }

    /// Creation order within the run; stable sort key.
    std::uint64_t Serial() const { return serial_; }

private:
    friend class Scene;
    friend class SceneBuilder;

    void MarkWorldDirty();
    void UpdateWorld() const;

    // What every frame reads of thousands of objects comes first, together (the state, the place,
    // the transform version), the names last.
    int layer_ = 0;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = false;
    bool removed_ = false;
    bool persistent_ = false;
    mutable bool worldDirty_ = true;
    std::uint32_t transformVersion_ = 1;
    GameObject* parent_ = nullptr;
    mutable Vec3 worldPosition_{0};
    mutable Quat worldRotation_{1, 0, 0, 0};
    mutable Vec3 worldScale_{1};
    Vec3 localPosition_{0};
    Quat localRotation_{1, 0, 0, 0};
    Vec3 localScale_{1};
    std::vector<std::unique_ptr<Component>> components_;
    std::vector<GameObject*> children_;
    Scene* scene_ = nullptr;
    std::uint64_t serial_ = 0;
    std::string name_;
    std::string tag_ = "Untagged";
    std::string levelId_;
};

template <class T> T* Component::GetComponent() const
{
    return object_->GetComponent<T>();
}

} // namespace fs
