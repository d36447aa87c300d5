/*
 * Connects a rigid body component to the collider body that the physics service keeps for it.
 * Awake fetches the service and has the roles on its object worked out; after that each call looks
 * up the driven entry afresh instead of storing it. While there is no entry, velocities and
 * impulses gather in pending fields, which Velocity reads back. Once there is one, writes reach
 * the world only in the Dynamic role.
 */
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/physics/Physics.h"
#include "engine/physics/ServiceState.h"

#include <cmath>

namespace fs {

using physics::ColliderEntry;
using physics::Role;

void RigidBody::Awake()
{
    service_ = Context().Get<PhysicsService>();
    if (!service_)
        return;
    if (!Object().GetComponent<Collider>())
        Log::Warning("physics: the RigidBody of \"" + Object().Path() +
                     "\" has no collider on its object, so it does not move");
    service_->state_->RefreshRoles(Object());
}

void RigidBody::OnDestroy()
{
    // Raised before the refresh, so that the roles are worked out with this body already marked as
    // leaving.
    going_ = true;
    // Its collider becomes a plain one again (unless the whole object goes).
    if (service_ && !Object().Removed())
        service_->state_->RefreshRoles(Object());
}

Collider* RigidBody::DrivenCollider() const
{
    if (!service_)
        return nullptr;
    const ColliderEntry* e = service_->state_->DrivenBy(*this);
    return e ? e->collider : nullptr;
}

Vec3 RigidBody::Velocity() const
{
    const ColliderEntry* e = service_ ? service_->state_->DrivenBy(*this) : nullptr;
    // Without a body the answer is what was asked for so far: a pending velocity of 1 and an
    // impulse of 6 at mass 2 give 1 + 6 / 2 = 4. The mass test avoids dividing by zero.
    if (!e)
        return (hasPendingVelocity_ ? pendingVelocity_ : Vec3(0)) +
               (mass > 0 ? pendingImpulse_ / mass : Vec3(0));
    return service_->World().LinearVelocity(e->body);
}

void RigidBody::SetVelocity(Vec3 velocity)
{
    const ColliderEntry* e = service_ ? service_->state_->DrivenBy(*this) : nullptr;
    if (!e) {
        pendingVelocity_ = velocity;
        // A set velocity replaces what came before it, so earlier impulses are dropped; later ones
        // add to it.
        pendingImpulse_ = Vec3(0);
        hasPendingVelocity_ = true;
        return;
    }
    if (e->role == Role::Dynamic)
        service_->World().SetLinearVelocity(e->body, velocity);
}

void RigidBody::AddImpulse(Vec3 impulse)
{
    const ColliderEntry* e = service_ ? service_->state_->DrivenBy(*this) : nullptr;
    if (!e) {
        pendingImpulse_ += impulse;
        return;
    }
    if (e->role == Role::Dynamic)
        service_->World().ApplyImpulse(e->body, impulse);
}

bool RigidBody::IsSleeping() const
{
    const ColliderEntry* e = service_ ? service_->state_->DrivenBy(*this) : nullptr;
    return e && service_->World().IsSleeping(e->body);
}

void RigidBody::WakeUp()
{
    const ColliderEntry* e = service_ ? service_->state_->DrivenBy(*this) : nullptr;
    // An entry can exist outside the world, when its collider is disabled or its shape was
    // refused.
    if (e && e->role == Role::Dynamic && e->inWorld)
        service_->World().WakeUp(e->body);
}

void RigidBody::Describe(TypeInfo<RigidBody>& t)
{
    t.Field("mass", &RigidBody::mass)
        .Field("useGravity", &RigidBody::useGravity)
        .Field("isKinematic", &RigidBody::isKinematic)
        .Field("drag", &RigidBody::drag)
        .Field("angularDrag", &RigidBody::angularDrag)
        .Field("freezeRotation", &RigidBody::freezeRotation)
        .Validate([](const RigidBody& rb, ValidateContext& ctx) {
            // The comparison alone already rejects NaN, but infinity would pass it.
            if (!(std::isfinite(rb.mass) && rb.mass > 0))
                ctx.Error("RigidBody.mass", "must be larger than 0");
            if (!(std::isfinite(rb.drag) && rb.drag >= 0))
                ctx.Error("RigidBody.drag", "must be 0 or more");
            if (!(std::isfinite(rb.angularDrag) && rb.angularDrag >= 0))
                ctx.Error("RigidBody.angularDrag", "must be 0 or more");
        });
}

} // namespace fs
