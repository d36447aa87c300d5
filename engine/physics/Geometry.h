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
[[gnu::always_inline]] inline float RayBoxEntry(const Ray& ray, const Vec3& min, const Vec3& max, float maxT)
{
    // Written out per axis: this is the inner loop of every ray cast.
    float x1 = (min.x - ray.origin.x) * ray.invDir.x, x2 = (max.x - ray.origin.x) * ray.invDir.x;
    float y1 = (min.y - ray.origin.y) * ray.invDir.y, y2 = (max.y - ray.origin.y) * ray.invDir.y;
    float z1 = (min.z - ray.origin.z) * ray.invDir.z, z2 = (max.z - ray.origin.z) * ray.invDir.z;
    float enter = std::max(std::max(std::min(x1, x2), std::min(y1, y2)), std::max(std::min(z1, z2), 0.0f));
    float exit = std::min(std::min(std::max(x1, x2), std::max(y1, y2)), std::min(std::max(z1, z2), maxT));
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
