/*
 * Owns a tree of game objects and drives their components from creation to removal. Objects are
 * linked first and activated afterwards; activation runs Awake and OnEnable and queues Start, and
 * the frame passes then call components from lists filled at creation. Removal has two stages:
 * RemoveNow runs the callbacks and marks things dead, and CompactLists later purges the lists and
 * frees the memory, so raw pointers stay usable in between. Timed routines sit in a list of their
 * own, tied to an owner component. Callbacks may re-enter the scene, so flags are set before calls
 * and checked again after them.
 */
#include "engine/core/Scene.h"

#include "engine/core/Engine.h"
#include "engine/core/SceneBuilder.h"
#include "engine/core/Template.h"

#include <algorithm>
#include <cassert>

namespace fs {

namespace {
// Seconds of tolerance for due times, so that rounding in summed frame times does not cost a
// frame: a wait due at 2.0 is met at 1.9999999.
constexpr double kWaitSlack = 1e-6;

template <class V> void EraseValue(V& v, typename V::value_type x)
{
    v.erase(std::remove(v.begin(), v.end(), x), v.end());
}
} // namespace

Scene::Scene(Engine& engine) : engine_(engine) {}

// Destroys the suspended coroutines before the members are torn down, since their locals may refer
// to components. The body itself calls no OnDisable or OnDestroy.
Scene::~Scene()
{
    for (auto& e : routines_) {
        if (e->handle)
            e->handle.destroy();
        e->handle = {};
    }
    routines_.clear();
}

// ---- making objects -------------------------------------------------------------------------

GameObject* Scene::NewObject(std::string name, GameObject* parent)
{
    // Links the object into the tree and the tag list but runs no callback; that is left to
    // Create.
    auto object = std::make_unique<GameObject>(std::move(name));
    GameObject* raw = object.get();
    raw->scene_ = this;
    raw->serial_ = nextSerial_++;
    objects_.push_back(std::move(object));
    if (parent) {
        raw->parent_ = parent;
        parent->children_.push_back(raw);
    } else {
        roots_.push_back(raw);
    }
    // Serials only grow, so appending keeps the tag list in creation order.
    byTag_[raw->tag_].push_back(raw);
    ++tagsVersion_;
    ++structureVersion_;
    return raw;
}

GameObject* Scene::NewUncreatedObject(std::string name, GameObject* parent)
{
    return NewObject(std::move(name), parent);
}

GameObject* Scene::CreateObject(std::string name, GameObject* parent)
{
    GameObject* o = NewObject(std::move(name), parent);
    Create(o);
    return o;
}

// An object that is switched off, or lies under an inactive parent, is left asleep; its components
// get Awake when Activate first reaches them.
void Scene::Create(GameObject* object)
{
    if (object->activeSelf_ && (!object->parent_ || object->parent_->activeInHierarchy_))
        Activate(object);
}

void Scene::CreateLoadedRoot(GameObject* root)
{
    Create(root);
}

GameObject* Scene::Instantiate(const Template& tmpl, Vec3 position, Quat rotation, GameObject* parent)
{
    assert(tmpl.root && "an empty template");
    GameObject* root =
        SceneBuilder::CloneTree(*tmpl.root, parent, [this](const std::string& name, GameObject* under) {
            return NewObject(name, under);
        });
    // Placed before Create, so that Awake and OnEnable see the complete clone at the requested
    // position.
    root->SetPositionAndRotation(position, rotation);
    Create(root);
    return root;
}

// ---- creation, activation -------------------------------------------------------------------

void Scene::CreateComponent(Component* c)
{
    // Set before the call, so that an Activate triggered from Awake does not create the component
    // again.
    c->awakened_ = true;
    // The lists follow creation order and keep a component while it is disabled; the passes check
    // enabled_ themselves.
    std::uint32_t m = c->type_->moments;
    if (m & kHasUpdate)
        updates_.push_back(c);
    if (m & kHasFixedUpdate)
        fixedUpdates_.push_back(c);
    if (m & kHasDrawGizmos)
        gizmos_.push_back(c);
    if (m & kHasApplicationQuit)
        quitters_.push_back(c);
    c->Awake();
}

// Start runs once in a component's life, and startQueued_ keeps switching off and on from queueing
// it twice.
void Scene::QueueStart(Component* c)
{
    if (c->started_ || c->startQueued_)
        return;
    c->startQueued_ = true;
    pendingStarts_.push_back(c);
}

void Scene::EnableComponent(Component* c)
{
    // Set before the call because OnEnable may disable the component again, and
    // OnComponentEnabledChanged sends OnDisable only when this flag is up.
    c->enableCalled_ = true;
    QueueStart(c);
    c->OnEnable();
}

// Routines go on running here; Deactivate and removal are what stop them.
void Scene::DisableComponent(Component* c)
{
    c->enableCalled_ = false;
    c->OnDisable();
}

// Wakes an object and then its subtree, parents before children. A child that is switched off
// itself ends the descent, so what lies under it stays asleep.
void Scene::Activate(GameObject* o)
{
    if (o->removed_ || !o->activeSelf_ || o->activeInHierarchy_)
        return;
    if (o->parent_ && !o->parent_->activeInHierarchy_)
        return;
    o->activeInHierarchy_ = true;
    ++tagsVersion_;
    // Index loops and checks after each call: Awake and OnEnable may add components, deactivate
    // or remove this very object.
    for (std::size_t i = 0; i < o->components_.size(); ++i) {
        if (!o->activeInHierarchy_ || o->removed_)
            return;
        Component* c = o->components_[i].get();
        if (c->IsDestroyed())
            continue;
        // Awake happens once, even for a disabled component; OnEnable and the queued Start also
        // need enabled_.
        if (!c->awakened_)
            CreateComponent(c);
        if (!o->activeInHierarchy_ || o->removed_)
            return;
        if (c->enabled_ && !c->enableCalled_ && !c->IsDestroyed())
            EnableComponent(c);
    }
    // Walks a copy because callbacks can add or move children; the parent_ test skips those that
    // have left meanwhile.
    std::vector<GameObject*> children = o->children_;
    for (GameObject* child : children) {
        if (!o->activeInHierarchy_ || o->removed_)
            return;
        if (child->parent_ == o)
            Activate(child);
    }
}

void Scene::Deactivate(GameObject* o)
{
    if (!o->activeInHierarchy_)
        return;
    // Cleared first, so that a nested Deactivate returns at once and StartRoutine refuses a
    // routine begun from OnDisable.
    o->activeInHierarchy_ = false;
    ++tagsVersion_;
    for (std::size_t i = 0; i < o->components_.size(); ++i) {
        Component* c = o->components_[i].get();
        // Pairs the callbacks: a component that has not had OnEnable gets no OnDisable.
        if (c->enableCalled_) {
            c->enableCalled_ = false;
            c->OnDisable();
        }
        StopAllRoutines(*c);
    }
    std::vector<GameObject*> children = o->children_;
    for (GameObject* child : children)
        if (child->parent_ == o)
            Deactivate(child);
}

void Scene::OnActivated(GameObject* object)
{
    Activate(object);
}
void Scene::OnDeactivated(GameObject* object)
{
    Deactivate(object);
}

void Scene::OnComponentAttached(GameObject* object, Component* component)
{
    ++structureVersion_;
    // On an inactive object the component just waits; Activate will create it later.
    if (!object->activeInHierarchy_)
        return;
    CreateComponent(component);
    if (component->enabled_ && object->activeInHierarchy_ && !component->IsDestroyed() &&
        !component->enableCalled_)
        EnableComponent(component);
}

void Scene::OnComponentEnabledChanged(Component* c)
{
    // A change before Awake or on an inactive object has no callback now; Activate reads enabled_
    // when its turn comes.
    if (!c->awakened_ || !c->object_->activeInHierarchy_ || c->IsDestroyed())
        return;
    if (c->enabled_ && !c->enableCalled_)
        EnableComponent(c);
    else if (!c->enabled_ && c->enableCalled_)
        DisableComponent(c);
}

// Expects tag_ to hold the new tag already, since the old one is passed in only to find the list
// to leave.
void Scene::OnTagChanged(GameObject* object, const std::string& oldTag)
{
    ++tagsVersion_;
    auto it = byTag_.find(oldTag);
    if (it != byTag_.end())
        EraseValue(it->second, object);
    auto& list = byTag_[object->tag_];
    // Keep creation order so "the first object with a tag" does not depend on when it was tagged.
    auto pos =
        std::upper_bound(list.begin(), list.end(), object,
                         [](const GameObject* a, const GameObject* b) { return a->serial_ < b->serial_; });
    // With serials 3 and 9 in the list, an object with serial 5 goes between them.
    list.insert(pos, object);
}

void Scene::AddRoot(GameObject* object)
{
    ++structureVersion_;
    roots_.push_back(object);
}
void Scene::RemoveRoot(GameObject* object)
{
    ++structureVersion_;
    EraseValue(roots_, object);
}

void Scene::DontDestroyOnLoad(GameObject* object)
{
    GameObject* root = object;
    while (root->parent_)
        root = root->parent_;
    // The mark goes on the root because UnloadNonPersistent looks at roots alone.
    root->persistent_ = true;
}

// ---- removal ----------------------------------------------------------------------------------

void Scene::Destroy(GameObject* object, double delaySeconds)
{
    if (!object || object->removed_)
        return;
    // Due times are in game time: at 10 with a delay of 2.5 the object goes at 12.5. A negative
    // delay counts as zero, and even zero waits for ProcessRemovals. If the object is removed some
    // other way first, the Ref reads as empty and the request lapses.
    pendingRemovals_.push_back(
        {Ref<GameObject>(object), engine_.GetTime().time + std::max(0.0, delaySeconds)});
}

void Scene::Destroy(Component* component)
{
    if (!component || component->IsDestroyed())
        return;
    pendingComponentRemovals_.push_back(Ref<Component>(component));
}

// The callbacks run before this returns, but the memory stays until CompactLists, so pointers held
// by running loops remain valid.
void Scene::DestroyImmediate(GameObject* object)
{
    if (object)
        RemoveNow(object);
}

// Takes out an object with its whole subtree. OnDisable comes first, then the removed_ marks, then
// OnDestroy for each awakened component, whose Refs go empty right after it. Last, the objects'
// own Refs go empty and the top is unlinked from its parent or the roots; links inside the subtree
// stay as they are.
void Scene::RemoveNow(GameObject* object)
{
    if (object->removed_)
        return;
    if (object->activeInHierarchy_)
        Deactivate(object);

    std::vector<GameObject*> subtree;
    std::vector<GameObject*> stack{object};
    while (!stack.empty()) {
        GameObject* o = stack.back();
        stack.pop_back();
        subtree.push_back(o);
        for (GameObject* c : o->children_)
            stack.push_back(c);
    }
    // The whole subtree is marked before the first OnDestroy, so DestroyImmediate on one of its
    // members from such a callback returns at once.
    for (GameObject* o : subtree)
        o->removed_ = true;
    ++tagsVersion_;
    ++structureVersion_;
    for (GameObject* o : subtree) {
        for (std::size_t i = 0; i < o->components_.size(); ++i) {
            Component* c = o->components_[i].get();
            if (c->IsDestroyed())
                continue;
            StopAllRoutines(*c);
            // A component that has not had Awake gets no OnDestroy.
            if (c->awakened_)
                c->OnDestroy();
            c->MarkDestroyed();
        }
    }
    for (GameObject* o : subtree) {
        auto it = byTag_.find(o->tag_);
        if (it != byTag_.end())
            EraseValue(it->second, o);
        o->MarkDestroyed();
    }
    if (object->parent_) {
        EraseValue(object->parent_->children_, object);
        object->parent_ = nullptr;
    } else {
        RemoveRoot(object);
    }
    // The components are still in the update lists; this makes CompactLists purge them.
    listsDirty_ = true;
}

// Gives a single component the same callbacks as RemoveNow. Its object goes on owning it, marked
// as destroyed, until CompactLists.
void Scene::RemoveComponentNow(Component* c)
{
    if (c->IsDestroyed())
        return;
    if (c->enableCalled_) {
        c->enableCalled_ = false;
        c->OnDisable();
    }
    StopAllRoutines(*c);
    if (c->awakened_)
        c->OnDestroy();
    c->MarkDestroyed();
    listsDirty_ = true;
    ++structureVersion_; // the object is about to lose the component
}

void Scene::ProcessRemovals()
{
    double now = engine_.GetTime().time;
    if (!pendingRemovals_.empty()) {
        std::vector<PendingRemoval> due;
        std::vector<PendingRemoval> later;
        for (auto& r : pendingRemovals_)
            (r.dueTime <= now + kWaitSlack ? due : later).push_back(r);
        // Replaced before the callbacks run, so a Destroy(GameObject*) made from OnDestroy is kept
        // for the next call instead of changing the list being walked.
        pendingRemovals_ = std::move(later);
        // An object already removed as part of an earlier subtree reads as empty and is passed
        // over.
        for (auto& r : due)
            if (GameObject* o = r.object.Get())
                RemoveNow(o);
    }
    if (!pendingComponentRemovals_.empty()) {
        auto list = std::move(pendingComponentRemovals_);
        pendingComponentRemovals_.clear();
        for (auto& r : list)
            if (Component* c = r.Get())
                RemoveComponentNow(c);
    }
    CompactLists();
}

void Scene::CompactLists()
{
    if (!listsDirty_)
        return;
    listsDirty_ = false;
    auto dead = [](Component* c) { return c == nullptr || c->IsDestroyed(); };
    // The raw pointers must leave these lists before the components they point to are freed below.
    for (auto* list : {&updates_, &fixedUpdates_, &gizmos_, &quitters_, &pendingStarts_})
        list->erase(std::remove_if(list->begin(), list->end(), dead), list->end());

    // Components removed one by one leave their objects now.
    for (auto& o : objects_) {
        if (o->removed_)
            continue;
        auto& comps = o->components_;
        // Moving a component out leaves a null slot, which the erase after the loop closes.
        for (auto& c : comps)
            if (c->IsDestroyed())
                componentGraveyard_.push_back(std::move(c));
        comps.erase(std::remove(comps.begin(), comps.end(), nullptr), comps.end());
    }
    for (auto& o : objects_)
        if (o->removed_)
            graveyard_.push_back(std::move(o));
    objects_.erase(std::remove(objects_.begin(), objects_.end(), nullptr), objects_.end());

    // Destructors run only here, once objects_ and the component lists are whole again, so code
    // they reach does not meet half-moved entries.
    graveyard_.clear();
    componentGraveyard_.clear();
}

// The keep list is compared with roots only, so naming a child there does not save its root. Timed
// removals of surviving objects stay queued.
void Scene::UnloadNonPersistent(const std::vector<GameObject*>& keep)
{
    // A copy, because RemoveNow edits roots_.
    std::vector<GameObject*> roots = roots_;
    for (GameObject* r : roots)
        if (!r->persistent_ && std::find(keep.begin(), keep.end(), r) == keep.end())
            RemoveNow(r);
    pendingRemovals_.erase(std::remove_if(pendingRemovals_.begin(), pendingRemovals_.end(),
                                          [](const PendingRemoval& r) { return !r.object; }),
                           pendingRemovals_.end());
    CompactLists();
}

// ---- lookups ----------------------------------------------------------------------------------

GameObject* Scene::FindWithTag(std::string_view tag) const
{
    std::size_t count = 0;
    return FindWithTag(tag, count);
}

GameObject* Scene::FindWithTag(std::string_view tag, std::size_t& activeCount) const
{
    // Every enemy asks for the player and the camera on every frame: the last answer for each
    // tag stands until an object comes, goes, changes its tag or is switched on or off.
    TagMemo* memo = nullptr;
    // Version 0 marks a slot that holds no answer yet.
    for (TagMemo& m : tagMemos_)
        if (m.version != 0 && m.tag == tag) {
            memo = &m;
            break;
        }
    if (!memo) {
        // No slot has this tag, so slots are reused in turn, and version 0 forces the scan below.
        memo = &tagMemos_[nextTagMemo_];
        nextTagMemo_ = (nextTagMemo_ + 1) % kTagMemos;
        memo->tag = tag;
        memo->version = 0;
    }
    // The tag list is in creation order, so the first active match is the oldest. A tag without
    // active objects is remembered too, as null with count 0.
    if (memo->version != tagsVersion_) {
        memo->found = nullptr;
        memo->count = 0;
        if (auto it = byTag_.find(tag); it != byTag_.end())
            for (GameObject* o : it->second)
                if (o->activeInHierarchy_ && !o->removed_) {
                    if (!memo->found)
                        memo->found = o;
                    ++memo->count;
                }
        memo->version = tagsVersion_;
    }
    activeCount = memo->count;
    return memo->found;
}

GameObject* Scene::Find(std::string_view nameOrPath) const
{
    // A name with a slash is a path from a root: "/A/B/C" gives first "A" and rest "B/C". So "/A"
    // looks at roots only, while "A" is searched at any depth.
    if (nameOrPath.find('/') != std::string_view::npos) {
        std::string_view path = nameOrPath;
        if (!path.empty() && path.front() == '/')
            path.remove_prefix(1);
        auto slash = path.find('/');
        std::string_view first = path.substr(0, slash);
        std::string_view rest = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
        for (GameObject* r : roots_) {
            if (!r->activeInHierarchy_ || r->name_ != first)
                continue;
            GameObject* at = r;
            std::string_view remaining = rest;
            while (at && !remaining.empty()) {
                auto s = remaining.find('/');
                std::string_view part = remaining.substr(0, s);
                GameObject* next = nullptr;
                // Takes the first active child of that name without trying later siblings; if the
                // path fails below it, the next root with the same name is tried.
                for (GameObject* c : at->children_)
                    if (c->activeInHierarchy_ && c->name_ == part) {
                        next = c;
                        break;
                    }
                at = next;
                remaining = s == std::string_view::npos ? std::string_view{} : remaining.substr(s + 1);
            }
            if (at)
                return at;
        }
        return nullptr;
    }
    // Depth-first in tree order: the stack is filled in reverse so that the first root or child
    // comes off first. An inactive object hides its whole subtree.
    std::vector<GameObject*> stack(roots_.rbegin(), roots_.rend());
    while (!stack.empty()) {
        GameObject* o = stack.back();
        stack.pop_back();
        if (!o->activeInHierarchy_)
            continue;
        if (o->name_ == nameOrPath)
            return o;
        for (auto it = o->children_.rbegin(); it != o->children_.rend(); ++it)
            stack.push_back(*it);
    }
    return nullptr;
}

// Visits inactive objects too, parents before children. Children are read after the visit, so
// those it adds are visited as well. The stack holds raw pointers, so visit must not cause
// CompactLists to run.
void Scene::ForEachObject(const std::function<void(GameObject&)>& visit) const
{
    std::vector<GameObject*> stack(roots_.rbegin(), roots_.rend());
    while (!stack.empty()) {
        GameObject* o = stack.back();
        stack.pop_back();
        if (o->removed_)
            continue;
        visit(*o);
        for (auto it = o->children_.rbegin(); it != o->children_.rend(); ++it)
            stack.push_back(*it);
    }
}

// Leaves out removed objects that still wait for CompactLists.
std::size_t Scene::ObjectCount() const
{
    std::size_t n = 0;
    for (const auto& o : objects_)
        if (o && !o->removed_)
            ++n;
    return n;
}

// ---- frame steps ------------------------------------------------------------------------------

void Scene::RunPendingStarts()
{
    // Starts may create components that want their Start in the same step.
    for (std::size_t i = 0; i < pendingStarts_.size(); ++i) {
        Component* c = pendingStarts_[i];
        if (!c || c->IsDestroyed())
            continue;
        // Cleared even when Start is skipped, so that enabling the component later can queue it
        // again.
        c->startQueued_ = false;
        if (c->started_ || !c->enabled_ || !c->object_->activeInHierarchy_)
            continue;
        c->started_ = true;
        c->Start();
    }
    pendingStarts_.clear();
}

void Scene::RunFixedUpdates()
{
    // Components added during the pass lie past n and wait for the next one. The list must not
    // shrink meanwhile, so a callback must not cause CompactLists to run.
    const std::size_t n = fixedUpdates_.size();
    for (std::size_t i = 0; i < n; ++i) {
        Component* c = fixedUpdates_[i];
        if (c->started_ && c->enabled_ && c->object_->activeInHierarchy_ && !c->IsDestroyed())
            c->FixedUpdate();
    }
}

void Scene::RunUpdates()
{
    // With thousands of components most of the cost is fetching each one and its object from
    // memory: ask ahead for the start of a component, then for the rest of it (what its Update
    // reads), for its token (read through every reference to it) and for the part of its object
    // every frame reads; closer still, the component asks for what it reads elsewhere.
    constexpr std::size_t kFirst = 16, kAhead = 8, kSoon = 4;
    constexpr std::uint32_t kLine = 64, kMostAhead = 8 * kLine;
    const std::size_t n = updates_.size();
    for (std::size_t i = 0; i < n; ++i) {
        if (i + kFirst < n)
            __builtin_prefetch(updates_[i + kFirst]);
        if (i + kAhead < n) {
            // Reading object_ and type_ touches the component itself, whose start was asked for
            // eight steps earlier.
            const Component* next = updates_[i + kAhead];
            const char* object = reinterpret_cast<const char*>(&next->object_->activeInHierarchy_);
            __builtin_prefetch(object);
            __builtin_prefetch(object + kLine);
            // The first 64 bytes were asked for already, so a size of 200 gives offsets 64, 128
            // and 192; larger types stop at 512 bytes.
            const std::uint32_t size = std::min(next->type_->size, kMostAhead);
            for (std::uint32_t at = kLine; at < size; at += kLine)
                __builtin_prefetch(reinterpret_cast<const char*>(next) + at);
            __builtin_prefetch(next->Token().get());
        }
        if (i + kSoon < n) {
            // Runs ahead of the checks below, so PrefetchUpdate can be called on a component that
            // is disabled or already destroyed.
            const Component* soon = updates_[i + kSoon];
            if (soon->type_->moments & kHasPrefetchUpdate)
                soon->PrefetchUpdate();
        }
        Component* c = updates_[i];
        if (c->started_ && c->enabled_ && c->object_->activeInHierarchy_ && !c->IsDestroyed())
            c->Update();
    }
}

// Does not ask for started_ as the update passes do, so gizmos can show before Start has run.
void Scene::DrawGizmos()
{
    const std::size_t n = gizmos_.size();
    for (std::size_t i = 0; i < n; ++i) {
        Component* c = gizmos_[i];
        if (c->enabled_ && c->object_->activeInHierarchy_ && !c->IsDestroyed())
            c->OnDrawGizmos();
    }
}

void Scene::NotifyApplicationQuit()
{
    const std::size_t n = quitters_.size();
    for (std::size_t i = 0; i < n; ++i) {
        Component* c = quitters_[i];
        if (c->enabled_ && c->object_->activeInHierarchy_ && !c->IsDestroyed())
            c->OnApplicationQuit();
    }
}

// ---- timed routines ---------------------------------------------------------------------------

void Scene::NoteWait(RoutineEntry& e)
{
    // Suspended in frame 10, a routine resumes in frame 11 at the earliest. Between frames with
    // frameCount 10, suspendFrame becomes 9, so frame 10 itself may resume it.
    const Time& t = engine_.GetTime();
    e.wait = e.handle.promise().wait;
    // Between frames we are at the end of the frame before the one about to run.
    e.suspendFrame = static_cast<std::int64_t>(t.frameCount) - (t.inFrame ? 0 : 1);
    e.wakeGameTime = t.time + e.wait.seconds;
    e.wakeRealTime = t.realtimeSinceStartup + e.wait.seconds;
}

// A coroutine may be destroyed only while it is suspended. One that is stopped from within its own
// run is just marked dead, and Resume destroys it when control comes back.
void Scene::Kill(RoutineEntry& e)
{
    e.dead = true;
    if (!e.running && e.handle) {
        e.handle.destroy();
        e.handle = {};
    }
}

void Scene::Resume(RoutineEntry& e)
{
    e.running = true;
    e.handle.resume();
    e.running = false;
    // Either the body ended or something it called stopped this routine; the empty entry stays
    // until ResumeRoutines erases it.
    if (e.dead || e.handle.done()) {
        e.dead = true;
        e.handle.destroy();
        e.handle = {};
        return;
    }
    NoteWait(e);
}

RoutineHandle Scene::StartRoutine(Component& owner, Routine routine, std::string_view name)
{
    Routine::Handle h = routine.Release();
    if (!h)
        return {};
    if (owner.IsDestroyed() || !owner.object_->activeInHierarchy_) {
        // Release gave up ownership, so a refused routine has to be destroyed here.
        h.destroy();
        return {};
    }
    auto entry = std::make_unique<RoutineEntry>();
    RoutineEntry& e = *entry;
    e.id = nextRoutineId_++;
    e.owner = &owner;
    e.name = std::string(name);
    e.handle = h;
    // Stored before the first Resume, so that the body can already be stopped by name or owner.
    // Entries have their own allocation, so e stays valid when the body starts more routines and
    // routines_ grows.
    routines_.push_back(std::move(entry));
    Resume(e);
    // The routine may already have finished, if its body did not wait.
    return RoutineHandle{e.id};
}

// A handle to another component's routine is ignored.
void Scene::StopRoutine(Component& owner, RoutineHandle handle)
{
    for (auto& e : routines_)
        if (!e->dead && e->owner == &owner && e->id == handle.id)
            Kill(*e);
}

void Scene::StopRoutines(Component& owner, std::string_view name)
{
    for (auto& e : routines_)
        if (!e->dead && e->owner == &owner && e->name == name)
            Kill(*e);
}

// Entries are marked but not erased, so this can be called while ResumeRoutines walks the list.
void Scene::StopAllRoutines(Component& owner)
{
    for (auto& e : routines_)
        if (!e->dead && e->owner == &owner)
            Kill(*e);
}

std::size_t Scene::RunningRoutineCount() const
{
    std::size_t n = 0;
    for (const auto& e : routines_)
        if (!e->dead)
            ++n;
    return n;
}

void Scene::ResumeRoutines()
{
    const Time& t = engine_.GetTime();
    // Routines started by a resumed one lie past n; they have just run to their first wait and go
    // on in a later frame.
    const std::size_t n = routines_.size();
    for (std::size_t i = 0; i < n; ++i) {
        RoutineEntry& e = *routines_[i];
        if (e.dead || static_cast<std::int64_t>(t.frameCount) <= e.suspendFrame)
            continue;
        bool ready = true;
        if (e.wait.kind == WaitKind::GameTime)
            ready = t.time + kWaitSlack >= e.wakeGameTime;
        else if (e.wait.kind == WaitKind::RealTime)
            ready = t.realtimeSinceStartup + kWaitSlack >= e.wakeRealTime;
        if (ready)
            Resume(e);
    }
    // An entry still running has its coroutine on the call stack, so it is kept even when dead.
    routines_.erase(
        std::remove_if(routines_.begin(), routines_.end(),
                       [](const std::unique_ptr<RoutineEntry>& e) { return e->dead && !e->running; }),
        routines_.end());
}

} // namespace fs
