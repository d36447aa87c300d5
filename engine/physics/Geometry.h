#pragma once
/// Exact ray and sphere tests against the shapes a body can have, placed in the world.
/// A ray that starts inside a convex shape does not hit it.

#include "engine/physics/Bvh.h"
#include "engine/physics/PhysicsWorld.h"

namespace fs::physics {

class MeshShape;

struct Ray
{
    Vec3 origin;
    Vec3 dir;    ///< unit length
    Vec3 invDir; ///< 1 / dir, with huge finite values for zero components

    static Ray Make(Vec3 origin, Vec3 unitDir);
};

struct SurfaceHit
{
    float t = 0;
    Vec3 normal{0, 1, 0};
};

/// A body's shape where it stands now.
struct PlacedShape
{
    ShapeType type = ShapeType::Box;
    bool axisAligned = false; ///< Box whose axes lie along the world's (then `half` is in world axes)
    Vec3 centre{0, 0, 0};     ///< world position of the shape's centre (mesh: the mesh origin)
    glm::mat3 axes{1.0f};     ///< columns: the shape's x, y and z axes in the world
    Vec3 half{0.5f, 0.5f, 0.5f};
    float radius = 0.5f;
    float halfSegment = 0; ///< Capsule: half the distance between the centres of its caps
    const MeshShape* mesh = nullptr;
};

/// Entry distance of the ray into the box (0 when it starts inside), or infinity when it misses
/// the box within maxT.
inline float RayBoxEntry(const Ray& ray, Vec3 min, Vec3 max, float maxT)
{
    Vec3 t1 = (min - ray.origin) * ray.invDir;
    Vec3 t2 = (max - ray.origin) * ray.invDir;
    Vec3 lo = glm::min(t1, t2);
    Vec3 hi = glm::max(t1, t2);
    float enter = std::max(std::max(lo.x, lo.y), std::max(lo.z, 0.0f));
    float exit = std::min(std::min(hi.x, hi.y), std::min(hi.z, maxT));
    return enter <= exit ? enter : kInfinity;
}

bool RayAabb(const Ray& ray, Vec3 min, Vec3 max, float maxT, SurfaceHit& hit);
bool RaySphere(const Ray& ray, Vec3 centre, float radius, float maxT, SurfaceHit& hit);
bool RayCapsule(const Ray& ray, Vec3 a, Vec3 b, float radius, float maxT, SurfaceHit& hit);
/// Double-sided; the normal faces the ray.
bool RayTriangle(const Ray& ray, Vec3 v0, Vec3 v1, Vec3 v2, float maxT, SurfaceHit& hit);
bool RayShape(const Ray& ray, const PlacedShape& shape, float maxT, SurfaceHit& hit);

inline float DistanceSqToBox(Vec3 p, Vec3 min, Vec3 max)
{
    Vec3 d = p - glm::clamp(p, min, max);
    return glm::dot(d, d);
}
Vec3 ClosestPointOnSegment(Vec3 p, Vec3 a, Vec3 b);
Vec3 ClosestPointOnTriangle(Vec3 p, Vec3 a, Vec3 b, Vec3 c);
/// Touching counts: distance <= radius.
bool SphereTouchesShape(Vec3 centre, float radius, const PlacedShape& shape);

Aabb ShapeBounds(const PlacedShape& shape);

inline void CapsuleEnds(const PlacedShape& s, Vec3& a, Vec3& b)
{
    Vec3 axis = s.axes[1] * s.halfSegment;
    a = s.centre - axis;
    b = s.centre + axis;
}

} // namespace fs::physics
