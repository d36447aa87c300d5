#include "game/enemies/Vision.h"

#include "engine/core/GameObject.h"
#include "engine/nav/NavMeshAgent.h"
#include "game/enemies/EnemyStates.h"

#include <cmath>

using namespace fs;

void Vision::Describe(TypeInfo<Vision>& t)
{
    t.Field("destination", &Vision::destination).Validate([](const Vision& v, ValidateContext& ctx) {
        GameObject* parent = v.Object().Parent();
        if (!parent || !parent->GetComponent<EnemyStates>())
            ctx.Error("Vision",
                      "the eyes belong on a child of the enemy's main object, which carries EnemyStates");
    });
}

void Vision::Start()
{
    facing_ = Object().Rotation();
}

NavMeshAgent* Vision::Agent()
{
    EnemyStates* states = states_.Get();
    if (!states || &states->Object() != Object().Parent()) {
        GameObject* parent = Object().Parent();
        states_ = states = parent ? parent->GetComponent<EnemyStates>() : nullptr;
    }
    NavMeshAgent* agent = states ? states->navMeshAgent.Get() : nullptr;
    // A dead enemy's agent is off, and its eyes stop turning.
    return agent && agent->Enabled() ? agent : nullptr;
}

void Vision::HoldFacing()
{
    if (Agent() && std::abs(glm::dot(Object().Rotation(), facing_)) < 0.99999994f)
        Object().SetRotation(facing_);
}

void Vision::Update()
{
    NavMeshAgent* agent = Agent();
    if (!agent)
        return;
    destination = agent->Destination();
    const Vec3 eyes = Object().Position();
    Vec3 flat = destination - eyes;
    flat.y = 0;
    // An enemy standing at its post looks the same way as on the last frame.
    const bool same = lookedFrom_ && destination == lookedAt_ && eyes == *lookedFrom_;
    if (!same && glm::dot(flat, flat) > 1e-4f) {
        // Only the turn about the vertical axis of the look is kept: the eyes never tilt.
        const Quat look = LookRotation(destination - eyes, kUp);
        const Quat yaw(look.w, 0, look.y, 0);
        if (glm::length(yaw) > 1e-6f)
            facing_ = glm::normalize(yaw);
    }
    lookedAt_ = destination;
    lookedFrom_ = eyes;
    // Given again whenever the main object has turned (to face the camera) since.
    HoldFacing();
}
