#pragma once
/// One move of a character motor: collide-and-slide of an upright capsule, in passes the way
/// a walking body moves: up (a jump), side (the walk, lifted by the step height when it stood
/// on the ground), down (gravity, landing, and the step back down). Every pass sweeps the whole
/// capsule along its full path, so no move is too long to stop at the first wall or floor.

#include "engine/physics/WorldState.h"

#include <optional>
#include <vector>

namespace fs::physics {

class CharacterMover
{
public:
    explicit CharacterMover(WorldState& world) : w(world) {}

    /// `slot` is an enabled Kinematic capsule body.
    MotorResult Move(std::uint32_t slot, Vec3 displacement, const MotorSettings& settings);

private:
    struct Hit
    {
        bool hit = false;
        float distance = 0;   ///< metres along the sweep
        Vec3 normal{0, 1, 0}; ///< out of the obstacle, against the sweep
        Vec3 point{0, 0, 0};
        std::uint32_t body = 0;
    };
    enum class Pass
    {
        Up,
        Side,
        Down,
        Ride
    };

    /// Sweeps the capsule, centred at `from`, along `delta` against what it collides with.
    Hit Sweep(Vec3 from, Vec3 delta);
    /// Pushes the capsule out of bodies it overlaps (a door closed on it, a platform rose into it).
    Vec3 Depenetrate(Vec3 centre);
    Vec3 Slide(Vec3 centre, Vec3 motion, Pass pass, std::optional<Vec3> firstPlane = std::nullopt);
    Vec3 Down(Vec3 centre, float fall, float snap);
    Vec3 Ride(Vec3 centre);
    /// Whether the surface hit can be stood on; at an edge it looks at the face beside the contact.
    bool Walkable(const Hit& hit) const;
    void Land(const Hit& hit);
    template <class Visit> void ForEachObstacle(const Aabb& box, Visit&& visit);
    void PlaceSelf(Vec3 centre);
    /// Whether the body belongs to the mover's own group (passed through).
    bool SameGroup(std::uint32_t slot) const
    {
        return body->group != 0 && w.bodies[slot].group == body->group;
    }

    WorldState& w;
    std::uint32_t self = 0;
    Body* body = nullptr;
    btConvexShape* capsule = nullptr;
    float radius = 0, halfSegment = 0;
    float skin = 0.04f, stepHeight = 0, cosSlopeLimit = 0.7f;
    std::uint32_t collideMask = kAllLayers;
    MotorResult result;
    Vec3 groundPoint{0, 0, 0};
    std::vector<std::pair<float, std::uint32_t>> candidates;
};

} // namespace fs::physics
