/*
 * Connects collider components to the physics service and supplies the shape and value checks of
 * boxes, spheres and capsules. Awake looks up the service and attaches the collider; the later
 * lifecycle calls pass enabling, disabling and removal on to the service's state, and do nothing
 * there if no service was found. A change to a live collider reaches the physics world through
 * ApplyShape, which syncs its entry at once.
 */
#include "engine/core/Engine.h"
#include "engine/physics/Physics.h"
#include "engine/physics/ServiceState.h"

#include <cmath>

namespace fs {

namespace {

bool Finite(Vec3 v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// The finite test is needed besides the comparison, because infinity is larger than 0 too.
bool Positive(float v)
{
    return std::isfinite(v) && v > 0;
}

} // namespace

// ---- the base -----------------------------------------------------------------------------------

Collider::~Collider()
{
    // Deleted without OnDestroy: the whole scene is being torn down.
    if (service_ && handle_)
        service_->state_->Forget(*this);
}

void Collider::Awake()
{
    // Without a physics service (tools, some tests) colliders are plain data.
    service_ = Context().Get<PhysicsService>();
    if (service_)
        service_->state_->Attach(*this);
}

void Collider::OnEnable()
{
    if (service_)
        service_->state_->SetEnabled(*this, true);
}

void Collider::OnDisable()
{
    if (service_)
        service_->state_->SetEnabled(*this, false);
}

void Collider::OnDestroy()
{
    if (service_)
        service_->state_->Detach(*this);
    going_ = true;
}

// Asks the physics entry first, and searches the components of its own object only when there is
// no matching entry.
RigidBody* Collider::AttachedRigidBody() const
{
    // The comparison with this makes sure that the entry found under the handle really belongs to
    // this collider.
    if (service_)
        if (const physics::ColliderEntry* e = service_->state_->Find(handle_); e && e->collider == this)
            return e->attached.Get();
    // A motor moves a capsule of its own, so it reports no rigid body even if its object has one.
    if (dynamic_cast<const CharacterMotor*>(this))
        return nullptr;
    for (RigidBody* rb : Object().GetComponents<RigidBody>())
        if (!rb->going_)
            return rb;
    return nullptr;
}

bool Collider::InWorld() const
{
    if (!service_)
        return false;
    const physics::ColliderEntry* e = service_->state_->Find(handle_);
    return e && e->inWorld;
}

// Does nothing for a collider without an entry, so fields may be changed before it is attached.
void Collider::ApplyShape()
{
    if (!service_)
        return;
    std::int64_t index = service_->state_->IndexOf(*this);
    if (index >= 0)
        service_->state_->Sync(std::uint32_t(index), true);
}

void Collider::SetTrigger(bool trigger)
{
    // An unchanged value returns early and spares a sync.
    if (trigger == isTrigger_)
        return;
    isTrigger_ = trigger;
    ApplyShape();
}

// ---- box ----------------------------------------------------------------------------------------

Collider::ShapeFields BoxCollider::Shape() const
{
    // Every shape fills the same fields: type, centre, box size, radius and height. The last two
    // are fillers here, as a box has neither.
    return {ShapeType::Box, center_, size_, 0.5f, 2};
}

void BoxCollider::Describe(TypeInfo<BoxCollider>& t)
{
    DescribeCollider(t);
    t.Field("center", &BoxCollider::center_)
        .Field("size", &BoxCollider::size_)
        .Validate([](const BoxCollider& c, ValidateContext& ctx) {
            if (!Finite(c.center_))
                ctx.Error("BoxCollider.center", "must be a finite position");
            if (!(Positive(c.size_.x) && Positive(c.size_.y) && Positive(c.size_.z)))
                ctx.Error("BoxCollider.size", "every side must be larger than 0");
        });
}

// ---- sphere -------------------------------------------------------------------------------------

Collider::ShapeFields SphereCollider::Shape() const
{
    // The size and height are fillers; only the centre and radius describe a sphere.
    return {ShapeType::Sphere, center_, Vec3(1), radius_, 2};
}

void SphereCollider::Describe(TypeInfo<SphereCollider>& t)
{
    DescribeCollider(t);
    t.Field("center", &SphereCollider::center_)
        .Field("radius", &SphereCollider::radius_)
        .Validate([](const SphereCollider& c, ValidateContext& ctx) {
            if (!Finite(c.center_))
                ctx.Error("SphereCollider.center", "must be a finite position");
            if (!Positive(c.radius_))
                ctx.Error("SphereCollider.radius", "must be larger than 0");
        });
}

// ---- capsule ------------------------------------------------------------------------------------

Collider::ShapeFields CapsuleCollider::Shape() const
{
    return {ShapeType::Capsule, center_, Vec3(1), radius_, height_};
}

void CapsuleCollider::Describe(TypeInfo<CapsuleCollider>& t)
{
    DescribeCollider(t);
    t.Field("center", &CapsuleCollider::center_)
        .Field("radius", &CapsuleCollider::radius_)
        .Field("height", &CapsuleCollider::height_)
        .Validate([](const CapsuleCollider& c, ValidateContext& ctx) {
            if (!Finite(c.center_))
                ctx.Error("CapsuleCollider.center", "must be a finite position");
            if (!Positive(c.radius_))
                ctx.Error("CapsuleCollider.radius", "must be larger than 0");
            // A height of 0 is accepted here, unlike in CharacterMotor, where it must be larger
            // than 0.
            if (!(std::isfinite(c.height_) && c.height_ >= 0))
                ctx.Error("CapsuleCollider.height", "must be 0 or more");
        });
}

} // namespace fs
