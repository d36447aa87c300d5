/*
 * Drives a platform round a ring of waypoints with one timer: while timeLeft is negative, Update
 * glides the platform, and on arrival it picks the next waypoint and refills the timer with
 * stayTime. Each change of the platform's position goes through Carry, which switches off the
 * agents of enemies standing on it and moves them by the same step. SetDown hands those riders
 * back to the navigation mesh, on arrival or when the lift is disabled. The gliding_ flag pairs
 * StartGlide with EndGlide, so the sounds follow whole trips rather than frames.
 */
#include "game/level/ElevatorScript.h"

#include "engine/audio/AudioSource.h"
#include "engine/core/Contexts.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/nav/Navigation.h"
#include "engine/physics/Physics.h"

#include <algorithm>

using namespace fs;

namespace {
constexpr float kArrival = 0.05f; ///< metres: closer than this to its waypoint, the platform is there
}

void ElevatorScript::Describe(TypeInfo<ElevatorScript>& t)
{
    t.Field("platform", &ElevatorScript::platform)
        .Field("Waypoints", &ElevatorScript::Waypoints)
        .Field("speed", &ElevatorScript::speed)
        .Field("stayTime", &ElevatorScript::stayTime)
        .Field("waypointIndex", &ElevatorScript::waypointIndex)
        .Field("velocity", &ElevatorScript::velocity)
        .Field("timeLeft", &ElevatorScript::timeLeft)
        .Field("startSound", &ElevatorScript::startSound)
        .Field("moveSound", &ElevatorScript::moveSound)
        .Field("stopSound", &ElevatorScript::stopSound)
        .Validate([](const ElevatorScript& e, ValidateContext& ctx) {
            if (!e.platform.Get())
                ctx.Error("ElevatorScript.platform", "a lift needs the platform it moves");
            bool any = false;
            for (const Ref<GameObject>& w : e.Waypoints)
                any = any || w.Get();
            if (!any)
                ctx.Error("ElevatorScript.Waypoints", "a lift needs at least one waypoint");
        });
}

void ElevatorScript::Update()
{
    GameObject* p = platform.Get();
    if (!p || Waypoints.empty())
        return;
    // The index is also a level-data field, so a value outside the list falls back to the first
    // stop instead of reading past the end.
    if (waypointIndex < 0 || waypointIndex >= static_cast<int>(Waypoints.size()))
        waypointIndex = 0;
    GameObject* stop = Waypoints[static_cast<std::size_t>(waypointIndex)].Get();
    if (!stop)
        return;
    const float dt = DeltaTime();
    // Zero does not count as negative: with the default timeLeft of 0 the first Update only counts
    // down. If the platform already stands at its first waypoint, the arrival test below then
    // sends it to wait stayTime before it leaves for the second.
    if (timeLeft < 0) {
        // The distance test keeps a lift with a single waypoint silent: its wait runs out while it
        // is already there, so no trip begins.
        if (!gliding_ && Distance(p->Position(), stop->Position()) >= kArrival)
            StartGlide();
        const Vec3 from = p->Position();
        p->SetPosition(SmoothDamp(from, stop->Position(), velocity, speed * dt, speed, dt));
        // Riders get the step the platform really made, not the one asked for.
        if (p->Position() != from)
            Carry(p->Position() - from);
    }
    timeLeft -= dt;
    if (Distance(p->Position(), stop->Position()) < kArrival) {
        // With three waypoints the index runs 0, 1, 2, 0. From the next frame the distance is
        // measured to the new stop, so the wait is not refilled while the platform rests.
        waypointIndex = waypointIndex + 1 < static_cast<int>(Waypoints.size()) ? waypointIndex + 1 : 0;
        timeLeft = stayTime;
        if (gliding_)
            EndGlide();
        SetDown();
    }
}

void ElevatorScript::Carry(Vec3 moved)
{
    GameObject* p = platform.Get();
    auto* box = p ? p->GetComponent<BoxCollider>() : nullptr;
    PhysicsService* physics = Context().Get<PhysicsService>();
    if (!box || !physics)
        return;
    // The platform's top before this move, in its own space: who stands on it rides.
    const Vec3 half = box->Size() * 0.5f;
    // The platform has already moved, so the same step is added to the body before the comparison;
    // this gives the relation the two had before the move. The body's origin must lie over the box
    // and within 0.3 of its top, in the platform's local units.
    auto standsOn = [&](const GameObject& o) {
        const Vec3 local = p->InverseTransformPoint(o.Position() + moved) - box->Center();
        return std::abs(local.x) <= half.x && std::abs(local.z) <= half.z &&
               std::abs(local.y - half.y) < 0.3f;
    };
    const Vec3 top = p->TransformPoint(box->Center() + Vec3(0, half.y, 0)) - moved;
    // Half the box's scaled diagonal reaches past the corners of the top face; the sphere only
    // gathers candidates and standsOn decides.
    const float reach = glm::length(half * p->LossyScale()) + 0.3f;
    for (Collider* c : physics->OverlapSphere(top, reach, LayerMask::Everything(), TriggerQuery::Ignore)) {
        NavMeshAgent* agent = c->Object().GetComponent<NavMeshAgent>();
        if (!agent || !standsOn(agent->Object()))
            continue;
        // A rider's agent is already off on later frames, so it enters the list once. Agents
        // switched off by something else are not taken over.
        if (agent->Enabled()) {
            // Off the mesh while it rides: the agent would pin it to the floor it stood on.
            agent->SetEnabled(false);
            riders_.emplace_back(agent);
        }
    }
    // Runs after the search, so a new rider moves in the same frame in which it was found.
    for (const Ref<NavMeshAgent>& r : riders_)
        if (NavMeshAgent* agent = r.Get())
            agent->Object().Translate(moved, Space::World);
}

void ElevatorScript::SetDown()
{
    // Back on the mesh where they stand: the nearest walkable point at the platform's height (the
    // ledge it rose to), not the floor of the shaft below.
    NavService* nav = riders_.empty() ? nullptr : Context().Get<NavService>();
    for (const Ref<NavMeshAgent>& r : riders_) {
        NavMeshAgent* agent = r.Get();
        if (!agent)
            continue;
        if (nav && nav->HasMesh())
            if (std::optional<Vec3> at = nav->World().SamplePosition(agent->Object().Position(), 2))
                agent->Object().SetPosition(*at);
        // Enabled only after the move, so the agent resumes from the sampled point. Without a
        // mesh, or with no point within 2 m, it resumes where it stands.
        agent->SetEnabled(true);
    }
    riders_.clear();
}

void ElevatorScript::OnDisable()
{
    // No further Update will bring the riders to a stop, so their agents must be given back here
    // or they would stay off.
    SetDown();
    if (gliding_)
        if (auto* source = GetComponent<AudioSource>())
            source->Stop();
    gliding_ = false;
}

void ElevatorScript::StartGlide()
{
    gliding_ = true;
    auto* source = GetComponent<AudioSource>();
    if (!source)
        return;
    if (startSound)
        source->PlayOneShot(startSound);
    if (moveSound) {
        source->clip = moveSound;
        source->loop = true;
        source->Play();
    }
}

void ElevatorScript::EndGlide()
{
    gliding_ = false;
    auto* source = GetComponent<AudioSource>();
    if (!source)
        return;
    // Only a moveSound makes StartGlide loop the source, so without one there is nothing to stop.
    if (moveSound)
        source->Stop();
    if (stopSound)
        source->PlayOneShot(stopSound);
}
