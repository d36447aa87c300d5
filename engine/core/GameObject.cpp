/*
 * Implements a scene object: its name and tag, its place in the tree, its cached world transform,
 * its components and the messages sent to them. Setters change the local transform and
 * MarkWorldDirty then flags the object and its whole subtree; UpdateWorld recomputes the world
 * values on the next read, parents first. Changes of name, tag, activity, parent or components are
 * passed on to the scene when the object has one. Whether the object is active in the hierarchy is
 * only read here: the code calls the scene's OnActivated or OnDeactivated when that state has to
 * change.
 */
#include "engine/core/GameObject.h"

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/TypeRegistry.h"

#include <algorithm>
#include <cassert>
#include <unordered_set>

namespace fs {

namespace {

// A message nobody handles is almost always a misspelt name: the first time each such name is
// sent, the log says so (with the closest name some type does handle). Names seen once are
// remembered either way, so the check costs one set lookup per send afterwards.
void WarnIfNobodyHandles(MessageId message)
{
    // Shared by all objects and keyed by the message's number, so a name is judged once, against
    // the types registered at its first send.
    static std::unordered_set<std::uint32_t> seen;
    if (!seen.insert(message.Value()).second)
        return;
    std::vector<std::string> handled;
    for (const auto& [typeName, type] : TypeRegistry::Global().All()) {
        if (type->FindMethod(message))
            return;
        for (const MethodDesc& m : type->methods)
            handled.push_back(m.name);
    }
    Log::Warning("core: no component type handles the message \"" + message.Name() + "\"" +
                 SuggestName(message.Name(), handled));
}

} // namespace

GameObject::GameObject(std::string name) : name_(std::move(name)) {}

GameObject::~GameObject() = default;

Engine& GameObject::Context() const
{
    assert(scene_ && "this object is not in a scene (a template?)");
    return scene_->GetEngine();
}

void GameObject::SetName(std::string name)
{
    if (name == name_)
        return;
    name_ = std::move(name);
    if (scene_)
        scene_->OnChildrenChanged();
}

void GameObject::SetTag(std::string tag)
{
    if (tag == tag_)
        return;
    // OnTagChanged gets the old tag, which must be saved because tag_ already holds the new one by
    // then.
    std::string old = std::move(tag_);
    tag_ = std::move(tag);
    if (scene_)
        scene_->OnTagChanged(this, old);
}

void GameObject::SetLayer(int layer)
{
    assert(layer >= 0 && layer < 32 && "layers are 0..31");
    if (layer == layer_)
        return;
    layer_ = layer;
    // Systems that mirror objects notice layer changes through the transform version too.
    ++transformVersion_;
}

void GameObject::SetActive(bool active)
{
    // A removed object keeps its flag, so it cannot be switched on again from here.
    if (activeSelf_ == active || removed_)
        return;
    activeSelf_ = active;
    if (!scene_)
        return;
    // The flag is stored in any case, but under an inactive parent the object stays inactive
    // either way, so the scene has nothing to be told.
    bool parentActive = parent_ ? parent_->activeInHierarchy_ : true;
    if (!parentActive)
        return;
    if (active)
        scene_->OnActivated(this);
    else
        scene_->OnDeactivated(this);
}

void GameObject::SetParent(GameObject* parent, bool keepWorld)
{
    // Moving an object under its own descendant would make a cycle, and the walks up parent_ would
    // never end.
    if (parent == parent_ || parent == this || (parent && parent->IsDescendantOf(this)))
        return;
    // The world values are read before the links change; afterwards UpdateWorld could combine the
    // old local values with the new parent.
    Vec3 wp = Position();
    Quat wr = Rotation();
    Vec3 ws = LossyScale();
    bool wasActive = activeInHierarchy_;

    if (parent_) {
        auto& siblings = parent_->children_;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    } else if (scene_) {
        scene_->RemoveRoot(this);
    }
    parent_ = parent;
    if (parent_)
        parent_->children_.push_back(this);
    else if (scene_)
        scene_->AddRoot(this);
    if (scene_)
        scene_->OnChildrenChanged();

    // Solves UpdateWorld's formulas for the local values. With an unrotated parent at x = 10 and
    // scale 2, world x = 16 gives local (16 - 10) / 2 = 3, and 10 + 2 * 3 is 16 again.
    if (keepWorld) {
        if (parent_) {
            Quat pr = parent_->Rotation();
            Vec3 ps = parent_->LossyScale();
            localRotation_ = glm::normalize(glm::inverse(pr) * wr);
            localPosition_ = (glm::inverse(pr) * (wp - parent_->Position())) / ps;
            localScale_ = ws / ps;
        } else {
            localPosition_ = wp;
            localRotation_ = wr;
            localScale_ = ws;
        }
    }
    // Needed without `keepWorld` too: the same local values under another parent give another
    // world place, for the whole subtree.
    MarkWorldDirty();

    if (scene_) {
        // Compared with the state before the move, so the scene hears only of a real change: an
        // active object put under an inactive parent is deactivated.
        bool nowActive = activeSelf_ && (!parent_ || parent_->activeInHierarchy_);
        if (nowActive && !wasActive)
            scene_->OnActivated(this);
        else if (!nowActive && wasActive)
            scene_->OnDeactivated(this);
    }
}

// The first match in child order wins when siblings share a name; children marked removed are
// passed over.
GameObject* GameObject::FindChild(std::string_view childName) const
{
    for (GameObject* c : children_)
        if (!c->removed_ && c->name_ == childName)
            return c;
    return nullptr;
}

// Takes one part per turn. Empty parts stay put, so "a//b" equals "a/b" and an empty path gives
// this object; a missing child, or ".." above a root, ends the walk with nullptr.
GameObject* GameObject::FindPath(std::string_view path) const
{
    const GameObject* at = this;
    while (!path.empty() && at) {
        auto slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        if (part == "." || part.empty())
            ; // stay
        else if (part == "..")
            at = at->parent_;
        else
            at = at->FindChild(part);
        if (slash == std::string_view::npos)
            break;
        path.remove_prefix(slash + 1);
    }
    return const_cast<GameObject*>(at);
}

std::string GameObject::Path() const
{
    // Built leaf first and turned round once: no recursion, however deep the tree.
    std::string reversed(name_.rbegin(), name_.rend());
    for (const GameObject* at = parent_; at; at = at->parent_) {
        reversed += '/';
        reversed.append(at->name_.rbegin(), at->name_.rend());
    }
    return std::string(reversed.rbegin(), reversed.rend());
}

bool GameObject::IsDescendantOf(const GameObject* ancestor) const
{
    for (const GameObject* o = parent_; o; o = o->parent_)
        if (o == ancestor)
            return true;
    return false;
}

// Must follow each change of a local value or of the parent. Descendants already dirty are visited
// as well, because their version has to rise with each change. Marking the whole subtree is what
// lets Position and Rotation test only the object's own flag.
void GameObject::MarkWorldDirty()
{
    worldDirty_ = true;
    ++transformVersion_;
    if (children_.empty())
        return; // the usual case: no list to walk
    bool grandchildren = false;
    for (GameObject* c : children_) {
        c->worldDirty_ = true;
        ++c->transformVersion_;
        grandchildren = grandchildren || !c->children_.empty();
    }
    if (!grandchildren)
        return; // the next most usual: an enemy and its eyes
    // Iterative so deep hierarchies cannot overflow the stack.
    std::vector<GameObject*> stack;
    // The children were marked above, so the walk starts with the grandchildren.
    for (GameObject* c : children_)
        stack.insert(stack.end(), c->children_.begin(), c->children_.end());
    while (!stack.empty()) {
        GameObject* o = stack.back();
        stack.pop_back();
        o->worldDirty_ = true;
        ++o->transformVersion_;
        for (GameObject* c : o->children_)
            stack.push_back(c);
    }
}

void GameObject::UpdateWorld() const
{
    if (!worldDirty_)
        return;
    if (parent_) {
        // The parent's values must be current before they are used; the recursion stops at the
        // first ancestor that is not dirty.
        parent_->UpdateWorld();
        worldRotation_ = glm::normalize(parent_->worldRotation_ * localRotation_);
        worldScale_ = parent_->worldScale_ * localScale_;
        worldPosition_ =
            parent_->worldPosition_ + parent_->worldRotation_ * (parent_->worldScale_ * localPosition_);
    } else {
        worldRotation_ = localRotation_;
        worldScale_ = localScale_;
        worldPosition_ = localPosition_;
    }
    worldDirty_ = false;
}

// Setting a transform to what it already is changes nothing: systems that mirror objects then
// see no move.
void GameObject::SetLocalPosition(Vec3 p)
{
    if (p == localPosition_)
        return;
    localPosition_ = p;
    MarkWorldDirty();
}

void GameObject::SetLocalRotation(Quat q)
{
    // Normalised before the comparison, so a scaled copy of the current rotation counts as no
    // change.
    q = glm::normalize(q);
    if (q == localRotation_)
        return;
    localRotation_ = q;
    MarkWorldDirty();
}

void GameObject::SetLocalScale(Vec3 s)
{
    if (s == localScale_)
        return;
    localScale_ = s;
    MarkWorldDirty();
}

Vec3 GameObject::LossyScale() const
{
    UpdateWorld();
    return worldScale_;
}

void GameObject::SetPosition(Vec3 p)
{
    // While the cache is dirty, worldPosition_ may be out of date and proves nothing, so only an
    // up-to-date one allows the early return.
    if (!worldDirty_ && p == worldPosition_)
        return;
    if (parent_) {
        Vec3 ps = parent_->LossyScale();
        Vec3 local = glm::inverse(parent_->Rotation()) * (p - parent_->Position());
        // On an axis where the parent's scale is 0, no local value can reach `p`, so 0 is stored
        // instead of dividing by zero.
        localPosition_ = Vec3(ps.x != 0 ? local.x / ps.x : 0, ps.y != 0 ? local.y / ps.y : 0,
                              ps.z != 0 ? local.z / ps.z : 0);
    } else {
        localPosition_ = p;
    }
    MarkWorldDirty();
}

void GameObject::SetRotation(Quat q)
{
    q = glm::normalize(q);
    if (!worldDirty_ && q == worldRotation_)
        return;
    localRotation_ = parent_ ? glm::normalize(glm::inverse(parent_->Rotation()) * q) : q;
    MarkWorldDirty();
}

void GameObject::SetPositionAndRotation(Vec3 p, Quat q)
{
    SetPosition(p);
    SetRotation(q);
}

void GameObject::LookAt(Vec3 target, Vec3 up)
{
    SetRotation(LookRotation(target - Position(), up));
}

void GameObject::Rotate(Vec3 eulerDegrees, Space space)
{
    Quat r = FromEuler(eulerDegrees);
    // Multiplied on the right, the turn is about the object's own axes; on the left it is about
    // the world's, which needs the world rotation and SetRotation's conversion back to local.
    if (space == Space::Self)
        SetLocalRotation(localRotation_ * r);
    else
        SetRotation(r * Rotation());
}

void GameObject::Rotate(Vec3 axis, float degrees, Space space)
{
    Quat r = AngleAxis(degrees, glm::normalize(axis));
    if (space == Space::Self)
        SetLocalRotation(localRotation_ * r);
    else
        SetRotation(r * Rotation());
}

void GameObject::Translate(Vec3 offset, Space space)
{
    // A Self offset is rotated but not scaled, so its length is in world units whatever the
    // object's scale.
    SetPosition(Position() + (space == Space::Self ? Rotation() * offset : offset));
}

Mat4 GameObject::LocalToWorldMatrix() const
{
    UpdateWorld();
    Mat4 m = glm::mat4_cast(worldRotation_);
    m[0] *= worldScale_.x;
    m[1] *= worldScale_.y;
    m[2] *= worldScale_.z;
    m[3] = Vec4(worldPosition_, 1);
    return m;
}

Vec3 GameObject::TransformPoint(Vec3 local) const
{
    UpdateWorld();
    return worldPosition_ + worldRotation_ * (worldScale_ * local);
}

Vec3 GameObject::InverseTransformPoint(Vec3 world) const
{
    UpdateWorld();
    // Undoes TransformPoint in reverse order: offset, rotation, then scale, with 0 on an axis
    // whose scale is 0.
    Vec3 l = glm::inverse(worldRotation_) * (world - worldPosition_);
    return Vec3(worldScale_.x != 0 ? l.x / worldScale_.x : 0, worldScale_.y != 0 ? l.y / worldScale_.y : 0,
                worldScale_.z != 0 ? l.z / worldScale_.z : 0);
}

Component* GameObject::AttachComponent(std::unique_ptr<Component> component, const TypeInfoBase* type)
{
    assert(component && type && "a component needs its type's field table");
    Component* raw = component.get();
    // Both links are set before the scene is told, since a component's own GetComponent goes
    // through object_.
    raw->object_ = this;
    raw->type_ = type;
    components_.push_back(std::move(component));
    if (scene_)
        scene_->OnComponentAttached(this, raw);
    return raw;
}

// Compares the type's own name only, so unlike GetComponent<T> it does not find a derived
// component when asked for its base.
Component* GameObject::GetComponentByTypeName(std::string_view typeName) const
{
    for (const auto& c : components_)
        if (!c->IsDestroyed() && c->type_->name == typeName)
            return c.get();
    return nullptr;
}

void GameObject::SendMessage(MessageId message, const MessageArg& arg)
{
    // Comes before the activity check, so a misspelt name is reported even when the receiver is
    // inactive.
    WarnIfNobodyHandles(message);
    if (!activeInHierarchy_ || removed_)
        return;
    // Index loop: a handler may add components to this object.
    for (std::size_t i = 0; i < components_.size(); ++i) {
        // Fetched anew each turn, because an added component can move the vector's storage.
        // Components added meanwhile are reached by this loop too.
        Component* c = components_[i].get();
        if (!c->enabled_ || c->IsDestroyed())
            continue;
        if (const MethodDesc* m = c->type_->FindMethod(message))
            m->invoke(c->type_->Self(c), arg);
        // A handler may have deactivated or removed the object; the components after it then do
        // not get the message.
        if (!activeInHierarchy_ || removed_)
            return;
    }
}

} // namespace fs
