#include "engine/nav/NavMeshAgent.h"

#include "engine/core/Brush.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Storage.h"
#include "engine/core/TypeRegistry.h"
#include "engine/nav/Navigation.h"

#include <cstring>

namespace fs {

void NavMeshAgent::Describe(TypeInfo<NavMeshAgent>& t)
{
    t.Field("speed", &NavMeshAgent::speed)
        .Range(0, 100)
        .Field("acceleration", &NavMeshAgent::acceleration)
        .Range(0, 1000)
        .Field("angularSpeed", &NavMeshAgent::angularSpeed)
        .Range(0, 36000)
        .Field("radius", &NavMeshAgent::radius)
        .Range(0.05, 5)
        .Field("height", &NavMeshAgent::height)
        .Range(0.1, 10)
        .Field("stoppingDistance", &NavMeshAgent::stoppingDistance)
        .Range(0, 100)
        .Field("updateRotation", &NavMeshAgent::updateRotation);
}

void NavMeshObstacle::Describe(TypeInfo<NavMeshObstacle>& t)
{
    t.Field("carve", &NavMeshObstacle::carve)
        .Field("center", &NavMeshObstacle::center)
        .Field("size", &NavMeshObstacle::size);
}

void NavMeshObstacle::OnEnable()
{
    Shut(true);
}

void NavMeshObstacle::OnDisable()
{
    Shut(false);
}

void NavMeshObstacle::Shut(bool shut)
{
    NavService* service = carve ? Context().Get<NavService>() : nullptr;
    if (!service)
        return;
    const GameObject& o = Object();
    Vec3 lo(kInfinity), hi(-kInfinity);
    for (int k = 0; k < 8; ++k) {
        const Vec3 corner = center + size * 0.5f * Vec3(k & 1 ? 1 : -1, k & 2 ? 1 : -1, k & 4 ? 1 : -1);
        const Vec3 p = o.TransformPoint(corner);
        lo = glm::min(lo, p);
        hi = glm::max(hi, p);
    }
    service->World().SetGatesOpen(lo, hi, !shut);
}

void RegisterNavTypes()
{
    TypeRegistry::Global().Register<NavMeshAgent>("NavMeshAgent");
    TypeRegistry::Global().Register<NavMeshObstacle>("NavMeshObstacle");
}

NavService* NavMeshAgent::Service() const
{
    // The agent lives in the world of the service it was added to; objects go before services.
    if (!service_)
        service_ = Context().Get<NavService>();
    return service_;
}

namespace {
NavAgentSettings SettingsOf(const NavMeshAgent& a)
{
    NavAgentSettings settings;
    settings.speed = a.speed;
    settings.acceleration = a.acceleration;
    settings.angularSpeed = a.angularSpeed;
    settings.radius = a.radius;
    settings.height = a.height;
    settings.stoppingDistance = a.stoppingDistance;
    return settings;
}
} // namespace

void NavMeshAgent::PushSettings()
{
    NavService* s = Service();
    if (!s || agent_ == 0)
        return;
    // Destinations are set on every frame, the settings hardly ever change: the world is told
    // only when they differ from what it was last given for this agent (bit for bit, as it
    // compares them itself).
    const NavAgentSettings settings = SettingsOf(*this);
    if (pushedTo_ == agent_ && std::memcmp(&pushed_, &settings, sizeof settings) == 0)
        return;
    s->World().SetAgentSettings(agent_, settings);
    pushed_ = settings;
    pushedTo_ = agent_;
}

void NavMeshAgent::Awake()
{
    service_ = Context().Get<NavService>();
    NavService* s = service_;
    if (!s)
        return;
    Vec3 f = Object().Forward();
    float yaw = Atan2(f.x, f.z) * kRadToDeg;
    pushed_ = SettingsOf(*this);
    agent_ = s->World().AddAgent(Object().Path(), Object().Position(), pushed_, yaw);
    pushedTo_ = agent_;
    s->Join(*this);
    if (agent_ != 0) {
        Object().SetPosition(s->World().Position(agent_));
        placed_ = Object().Position();
        s->World().SetEnabled(agent_, false);
    }
}

void NavMeshAgent::OnEnable()
{
    if (NavService* s = Service(); s && agent_ != 0) {
        // Snapped onto the mesh where the object stands now.
        s->World().Warp(agent_, Object().Position());
        s->World().SetEnabled(agent_, true);
        Object().SetPosition(s->World().Position(agent_));
        placed_ = Object().Position();
        s->SetWalking(*this, true);
    }
}

void NavMeshAgent::OnDisable()
{
    if (NavService* s = Service(); s && agent_ != 0) {
        s->World().SetEnabled(agent_, false);
        s->SetWalking(*this, false);
    }
}

void NavMeshAgent::OnDestroy()
{
    if (NavService* s = Service()) {
        if (agent_ != 0)
            s->World().RemoveAgent(agent_);
    }
    link_.Leave();
    agent_ = 0;
}

bool NavMeshAgent::SetDestination(Vec3 target)
{
    NavService* s = Service();
    if (!s || agent_ == 0 || !IsActiveAndEnabled())
        return false;
    PushSettings();
    return s->World().SetDestination(agent_, target);
}

Vec3 NavMeshAgent::Destination() const
{
    NavService* s = Service();
    return s && agent_ != 0 ? s->World().Destination(agent_) : Object().Position();
}

bool NavMeshAgent::PathPending() const
{
    NavService* s = Service();
    return s && agent_ != 0 && s->World().PathPending(agent_);
}

float NavMeshAgent::RemainingDistance() const
{
    NavService* s = Service();
    return s && agent_ != 0 ? s->World().RemainingDistance(agent_) : 0.0f;
}

bool NavMeshAgent::RemainingDistanceAtMost(float metres) const
{
    NavService* s = Service();
    return s && agent_ != 0 ? s->World().RemainingDistanceAtMost(agent_, metres) : 0.0f <= metres;
}

void NavMeshAgent::SetStopped(bool stopped)
{
    if (NavService* s = Service(); s && agent_ != 0)
        s->World().SetStopped(agent_, stopped);
}

bool NavMeshAgent::IsStopped() const
{
    NavService* s = Service();
    return s && agent_ != 0 && s->World().IsStopped(agent_);
}

bool NavMeshAgent::Warp(Vec3 position)
{
    NavService* s = Service();
    if (!s || agent_ == 0)
        return false;
    bool ok = s->World().Warp(agent_, position);
    Object().SetPosition(s->World().Position(agent_));
    placed_ = Object().Position();
    return ok;
}

Vec3 NavMeshAgent::Velocity() const
{
    NavService* s = Service();
    return s && agent_ != 0 ? s->World().Velocity(agent_) : Vec3(0);
}

bool NavMeshAgent::HasPath() const
{
    NavService* s = Service();
    return s && agent_ != 0 && s->World().HasPath(agent_);
}

// ---- the service ------------------------------------------------------------------------------

NavService::NavService(Engine& engine) : engine_(engine), world_(std::make_unique<NavWorld>())
{
    // The crowd steers at 30 Hz whatever the frame rate (positions run on smoothly between steps):
    // a big crowd then costs a fraction per frame, and paths are still planned every frame.
    world_->SetStepInterval(1.0f / 30.0f);
    // The world knows each agent by its slot.
    slots_.onMove = [this](Slot& slot, std::uint32_t at) {
        if (slot.agent->agent_ != 0)
            world_->SetUser(slot.agent->agent_, at);
    };
}

NavService::~NavService() = default;

bool NavService::HasMesh() const
{
    return world_->HasMesh();
}

void NavService::OnSceneUnloading(Scene&) {}

void NavService::OnSceneBuilt(Scene& scene)
{
    NavGeometry geometry;
    for (const BrushBox& b : CollectStaticBrushes(scene)) {
        if (!b.brush->solid)
            continue;
        geometry.AddBox(b.center, b.size, b.rotation,
                        b.brush->walkable ? NavArea::Walkable : NavArea::Obstacle);
    }
    // Moving things block only when the level marks them; doorways get gates.
    scene.ForEachObject([&](GameObject& o) {
        const NavMeshObstacle* obstacle = o.GetComponent<NavMeshObstacle>();
        if (!obstacle || !WillBeActive(o))
            return;
        if (obstacle->carve) {
            geometry.AddGate(o.TransformPoint(obstacle->center), glm::abs(obstacle->size * o.LossyScale()),
                             o.Rotation());
            return;
        }
        for (Brush* b : o.GetComponents<Brush>())
            geometry.AddBox(o.TransformPoint(b->center), glm::abs(b->size * o.LossyScale()), o.Rotation(),
                            NavArea::Obstacle);
    });

    const WorldSettings& w = engine_.World();
    NavBuildSettings settings;
    settings.agentRadius = w.agentRadius;
    settings.agentHeight = w.agentHeight;
    settings.stepHeight = w.stepHeight;
    settings.maxSlope = w.walkableSlope;
    NavMeshBuilder builder(settings);
    NavBuildResult result =
        builder.BuildCached(geometry, Storage::DataDir(), "navmesh-" + engine_.ActiveSceneName());
    lastBuildMs_ = result.milliseconds;
    lastFromCache_ = result.fromCache;
    if (result.Ok())
        Log::Detail("nav: mesh of " + engine_.ActiveSceneName() +
                    (result.fromCache ? " read from the cache" : " built and cached") + " in " +
                    std::to_string(static_cast<int>(result.milliseconds + 0.5)) + " ms");
    if (!result.Ok()) {
        Log::Warning("nav: no navigation mesh for this level: " + result.error);
        world_->UnloadMesh();
        return;
    }
    std::string error;
    if (result.mesh.empty()) {
        world_->UnloadMesh();
        return;
    }
    if (!world_->LoadMesh(result.mesh, &error))
        Log::Warning("nav: the navigation mesh did not load: " + error);
}

void NavService::Join(NavMeshAgent& agent)
{
    slots_.Join(agent.link_, {&agent, &agent.Object(), agent.Object().TransformVersion(), false});
    if (agent.agent_ != 0)
        world_->SetUser(agent.agent_, agent.link_.Slot());
}

NavService::Slot* NavService::SlotOf(const NavMeshAgent& agent)
{
    return slots_.Find(agent.link_);
}

void NavService::SetWalking(NavMeshAgent& agent, bool walking)
{
    if (Slot* slot = SlotOf(agent)) {
        slot->walking = walking && agent.agent_ != 0;
        slot->version = slot->object->TransformVersion();
    }
}

void NavService::Place(Slot& slot, bool teleported)
{
    NavMeshAgent& a = *slot.agent;
    GameObject& o = a.Object();
    const Vec3 p = world_->Position(a.agent_);
    // An object still where it was put, whose agent stood still, stays as it is.
    if (p != a.placed_ || teleported) {
        o.SetPosition(p);
        a.placed_ = o.Position();
    }
    if (a.updateRotation)
        o.SetRotation(world_->Facing(a.agent_));
    slot.version = o.TransformVersion();
}

void NavService::AfterUpdates(float deltaTime)
{
    // Which objects a script moved (those agents are teleported): only objects whose transform
    // changed are looked at, and of those only the ones that were moved, not just turned (as
    // billboards are on every frame). Nothing but the navigation runs between here and where the
    // agents are put, so the answers hold for both.
    constexpr std::size_t kAhead = 8;
    moved_.clear();
    const std::size_t n = slots_.size();
    for (std::size_t i = 0; i < n; ++i) {
        if (i + kAhead < n)
            slots_[i + kAhead].object->PrefetchTransform();
        Slot& slot = slots_[i];
        if (!slot.walking || slot.object->TransformVersion() == slot.version)
            continue;
        slot.version = slot.object->TransformVersion();
        NavMeshAgent& a = *slot.agent;
        const Vec3 at = a.Object().Position();
        if (at != a.placed_) {
            world_->Warp(a.agent_, at);
            moved_.push_back(static_cast<std::uint32_t>(i));
        }
    }
    if (deltaTime > 0)
        world_->Update(deltaTime);
    // Only the agents the crowd walks (or just stopped walking) and those teleported move.
    for (const NavWalker& w : world_->Walkers()) {
        if (w.user >= slots_.size())
            continue;
        Slot& slot = slots_[w.user];
        // A still one would be put where it stands (its slot's version only matters to the
        // first loop above, which then compares where it stands instead).
        if (slot.walking && slot.agent->agent_ == w.id && !(w.still && !slot.agent->updateRotation))
            Place(slot, false);
    }
    for (std::uint32_t i : moved_)
        Place(slots_[i], true);
    if (engine_.drawGizmos)
        world_->DrawDebug([this](Vec3 from, Vec3 to, Vec4 c) {
            engine_.Debug().Line(from, to, Color{c.r, c.g, c.b, c.a});
        });
}

} // namespace fs
