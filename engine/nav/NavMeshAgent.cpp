#include "engine/nav/NavMeshAgent.h"

#include "engine/core/Brush.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Storage.h"
#include "engine/core/TypeRegistry.h"
#include "engine/nav/Navigation.h"

namespace fs {

void NavMeshAgent::Describe(TypeInfo<NavMeshAgent>& t)
{
    t.Field("speed", &NavMeshAgent::speed)
        .Field("acceleration", &NavMeshAgent::acceleration)
        .Field("angularSpeed", &NavMeshAgent::angularSpeed)
        .Field("radius", &NavMeshAgent::radius)
        .Field("height", &NavMeshAgent::height)
        .Field("stoppingDistance", &NavMeshAgent::stoppingDistance)
        .Field("updateRotation", &NavMeshAgent::updateRotation);
}

void NavMeshObstacle::Describe(TypeInfo<NavMeshObstacle>&) {}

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
    if (s && agent_ != 0)
        s->World().SetAgentSettings(agent_, SettingsOf(*this));
}

void NavMeshAgent::Awake()
{
    service_ = Context().Get<NavService>();
    NavService* s = service_;
    if (!s)
        return;
    Vec3 f = Object().Forward();
    float yaw = std::atan2(f.x, f.z) * kRadToDeg;
    agent_ = s->World().AddAgent(Object().Path(), Object().Position(), SettingsOf(*this), yaw);
    s->agents_.push_back(this);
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
    }
}

void NavMeshAgent::OnDisable()
{
    if (NavService* s = Service(); s && agent_ != 0)
        s->World().SetEnabled(agent_, false);
}

void NavMeshAgent::OnDestroy()
{
    if (NavService* s = Service()) {
        if (agent_ != 0)
            s->World().RemoveAgent(agent_);
        std::erase(s->agents_, this);
    }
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
    // Moving things block only when the level marks them.
    scene.ForEachObject([&](GameObject& o) {
        if (!o.GetComponent<NavMeshObstacle>() || !WillBeActive(o))
            return;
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

void NavService::AfterUpdates(float deltaTime)
{
    const std::vector<NavMeshAgent*> agents = agents_;
    // Which agents walk, and which were moved by a script (those are teleported). Nothing but the
    // navigation runs between here and where they are put, so the answers hold for both loops.
    walking_.resize(agents.size());
    for (std::size_t i = 0; i < agents.size(); ++i) {
        NavMeshAgent* a = agents[i];
        walking_[i] = Walking::No;
        if (a->agent_ == 0 || !a->IsActiveAndEnabled())
            continue;
        walking_[i] = Walking::Yes;
        const Vec3 at = a->Object().Position();
        if (at != a->placed_) {
            world_->Warp(a->agent_, at);
            walking_[i] = Walking::Moved;
        }
    }
    if (deltaTime > 0)
        world_->Update(deltaTime);
    for (std::size_t i = 0; i < agents.size(); ++i) {
        if (walking_[i] == Walking::No)
            continue;
        NavMeshAgent* a = agents[i];
        GameObject& o = a->Object();
        const Vec3 p = world_->Position(a->agent_);
        // An object still where it was put, whose agent stood still, stays as it is.
        if (p != a->placed_ || walking_[i] == Walking::Moved) {
            o.SetPosition(p);
            a->placed_ = o.Position();
        }
        if (a->updateRotation)
            o.SetRotation(world_->Facing(a->agent_));
    }
    if (engine_.drawGizmos)
        world_->DrawDebug([this](Vec3 from, Vec3 to, Vec4 c) {
            engine_.Debug().Line(from, to, Color{c.r, c.g, c.b, c.a});
        });
}

} // namespace fs
