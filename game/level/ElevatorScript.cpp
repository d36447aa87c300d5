#include "game/level/ElevatorScript.h"

#include "engine/audio/AudioSource.h"
#include "engine/core/Contexts.h"
#include "engine/core/GameObject.h"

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
    if (waypointIndex < 0 || waypointIndex >= static_cast<int>(Waypoints.size()))
        waypointIndex = 0;
    GameObject* stop = Waypoints[static_cast<std::size_t>(waypointIndex)].Get();
    if (!stop)
        return;
    const float dt = DeltaTime();
    if (timeLeft < 0) {
        if (!gliding_ && Distance(p->Position(), stop->Position()) >= kArrival)
            StartGlide();
        p->SetPosition(SmoothDamp(p->Position(), stop->Position(), velocity, speed * dt, speed, dt));
    }
    timeLeft -= dt;
    if (Distance(p->Position(), stop->Position()) < kArrival) {
        waypointIndex = waypointIndex + 1 < static_cast<int>(Waypoints.size()) ? waypointIndex + 1 : 0;
        timeLeft = stayTime;
        if (gliding_)
            EndGlide();
    }
}

void ElevatorScript::OnDisable()
{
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
    if (moveSound)
        source->Stop();
    if (stopSound)
        source->PlayOneShot(stopSound);
}
