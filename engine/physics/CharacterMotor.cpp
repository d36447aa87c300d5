/*
 * Moves a character's capsule through the physics world and copies the outcome back to its game
 * object. Move syncs the collider entry, lets the world slide the capsule, writes the new position
 * to object and entry alike, and stores the grounded state, velocity and flags. The rest supplies
 * the capsule's shape and registers the tunable fields with their range checks.
 */
#include "engine/core/Engine.h"
#include "engine/physics/Physics.h"
#include "engine/physics/ServiceState.h"

#include <cmath>

namespace fs {

CollisionFlags CharacterMotor::Move(Vec3 displacement)
{
    if (!service_ || !IsActiveAndEnabled())
        return CollisionFlags::None;
    PhysicsService::State& s = *service_->state_;
    std::int64_t index = s.IndexOf(*this);
    if (index < 0)
        return CollisionFlags::None;
    // A teleport, a turn or a change of the fields since the last tick counts from here on.
    s.Sync(std::uint32_t(index), true);
    // Read after Sync, so that inWorld reflects any change the sync made.
    physics::ColliderEntry& e = s.entries[std::size_t(index)];
    if (!e.inWorld)
        return CollisionFlags::None;

    MotorSettings settings;
    settings.skinWidth = skinWidth;
    settings.stepHeight = stepHeight;
    settings.slopeLimit = slopeLimit;
    settings.ridePlatforms = ridePlatforms;
    MotorResult r = s.world.MoveCharacter(e.body, displacement, settings);

    GameObject& o = Object();
    // The movement can be non-zero even for a zero displacement, since riding a platform and being
    // pushed out of an overlap count too.
    if (r.movement != Vec3(0)) {
        Vec3 position = s.world.GetTransform(e.body).position;
        o.SetPosition(position);
        e.position = position;
        // Taken after SetPosition, so that the entry holds the version that includes this write.
        e.version = o.TransformVersion();
        s.Mirror(std::uint32_t(index));
    }
    grounded_ = r.grounded;
    float dt = DeltaTime();
    // Measured from the distance really covered: 0.1 m in 0.02 s gives 5 m/s, whatever was asked
    // for. A frame time of 0 gives zero velocity instead of a division by zero.
    velocity_ = dt > 0 ? r.movement / dt : Vec3(0);
    CollisionFlags flags = CollisionFlags::None;
    if (r.hitSides)
        flags = flags | CollisionFlags::Sides;
    if (r.hitAbove)
        flags = flags | CollisionFlags::Above;
    if (r.hitBelow)
        flags = flags | CollisionFlags::Below;
    flags_ = flags;
    return flags;
}

Collider::ShapeFields CharacterMotor::Shape() const
{
    return {ShapeType::Capsule, center, Vec3(1), radius, height};
}

void CharacterMotor::Describe(TypeInfo<CharacterMotor>& t)
{
    t.Field("radius", &CharacterMotor::radius)
        .Field("height", &CharacterMotor::height)
        .Field("center", &CharacterMotor::center)
        .Field("skinWidth", &CharacterMotor::skinWidth)
        .Field("stepHeight", &CharacterMotor::stepHeight)
        .Field("slopeLimit", &CharacterMotor::slopeLimit)
        .Field("ridePlatforms", &CharacterMotor::ridePlatforms)
        .Validate([](const CharacterMotor& m, ValidateContext& ctx) {
            auto finite = [](float v) { return std::isfinite(v); };
            if (!(finite(m.center.x) && finite(m.center.y) && finite(m.center.z)))
                ctx.Error("CharacterMotor.center", "must be a finite position");
            if (!(finite(m.radius) && m.radius > 0))
                ctx.Error("CharacterMotor.radius", "must be larger than 0");
            if (!(finite(m.height) && m.height > 0))
                ctx.Error("CharacterMotor.height", "must be larger than 0");
            if (!(finite(m.skinWidth) && m.skinWidth >= 0))
                ctx.Error("CharacterMotor.skinWidth", "must be 0 or more");
            if (!(finite(m.stepHeight) && m.stepHeight >= 0))
                ctx.Error("CharacterMotor.stepHeight", "must be 0 or more");
            // Exactly 90 passes here, but the mover clamps the angle to 89.
            if (!(finite(m.slopeLimit) && m.slopeLimit >= 0 && m.slopeLimit <= 90))
                ctx.Error("CharacterMotor.slopeLimit", "must be an angle from 0 to 90 degrees");
        });
}

} // namespace fs
