/*
 * Finds where rays enter shapes, whether spheres touch them, and what box encloses them. RayShape
 * and SphereTouchesShape switch on the shape type; turned boxes and meshes are handled by carrying
 * the ray or sphere centre into the shape's own frame, which leaves distances unchanged as long as
 * the axes are orthonormal. Ray directions must be unit length, so that `t` is a distance. The
 * box, sphere, capsule and triangle ray tests write `hit` only when they return true.
 */
#include "engine/physics/Geometry.h"

#include "engine/physics/MeshShape.h"

#include <cmath>

namespace fs::physics {

namespace {

constexpr float kHugeInverse = 1e30f;

// Keeps the inverse finite: with infinity, an origin lying exactly on a box face would give 0 *
// infinity, a NaN, in the slab tests, where 1e30 gives 0. Zero of either sign becomes +1e30.
float SafeInverse(float d)
{
    if (std::fabs(d) < 1e-20f)
        return d < 0 ? -kHugeInverse : kHugeInverse;
    return 1.0f / d;
}

} // namespace

Ray Ray::Make(Vec3 origin, Vec3 unitDir)
{
    return {origin, unitDir, {SafeInverse(unitDir.x), SafeInverse(unitDir.y), SafeInverse(unitDir.z)}};
}

// Intersects the ray's intervals between the three pairs of faces: it enters at the latest `lo`
// and leaves at the earliest `hi`. From (-5, 0, 0) along +x into a box from -1 to 1, x gives 4 to
// 6 and the other axes -1e30 to 1e30, so t is 4 and the normal is -x.
bool RayAabb(const Ray& ray, Vec3 min, Vec3 max, float maxT, SurfaceHit& hit)
{
    Vec3 t1 = (min - ray.origin) * ray.invDir;
    Vec3 t2 = (max - ray.origin) * ray.invDir;
    Vec3 lo = glm::min(t1, t2);
    Vec3 hi = glm::max(t1, t2);
    int axis = 0;
    float enter = lo.x;
    if (lo.y > enter) {
        enter = lo.y;
        axis = 1;
    }
    if (lo.z > enter) {
        enter = lo.z;
        axis = 2;
    }
    float exit = std::min(std::min(hi.x, hi.y), hi.z);
    if (enter > exit || enter < 0 || enter > maxT)
        return false;
    hit.t = enter;
    hit.normal = Vec3(0);
    hit.normal[axis] = ray.dir[axis] > 0 ? -1.0f : 1.0f;
    return true;
}

bool RaySphere(const Ray& ray, Vec3 centre, float radius, float maxT, SurfaceHit& hit)
{
    Vec3 oc = ray.origin - centre;
    float c = glm::dot(oc, oc) - radius * radius;
    if (c < 0)
        return false; // starts inside
    float b = glm::dot(oc, ray.dir);
    if (b > 0)
        return false; // pointing away
    // Half-coefficient quadratic, valid for a unit direction: 5 m from the centre and aimed at it,
    // with radius 1, b = -5, c = 24 and h = 1, so t = 4. A negative h means the line misses.
    float h = b * b - c;
    if (h < 0)
        return false;
    float t = -b - std::sqrt(h);
    // With c >= 0 and b <= 0, only rounding can bring t below 0.
    if (t < 0)
        t = 0;
    if (t > maxT)
        return false;
    hit.t = t;
    Vec3 n = ray.origin + ray.dir * t - centre;
    float len = glm::length(n);
    hit.normal = len > 0 ? n / len : -ray.dir;
    return true;
}

Vec3 ClosestPointOnSegment(Vec3 p, Vec3 a, Vec3 b)
{
    Vec3 ab = b - a;
    float len2 = glm::dot(ab, ab);
    if (len2 <= 0)
        return a;
    float s = glm::clamp(glm::dot(p - a, ab) / len2, 0.0f, 1.0f);
    return a + ab * s;
}

bool RayCapsule(const Ray& ray, Vec3 a, Vec3 b, float radius, float maxT, SurfaceHit& hit)
{
    Vec3 closest = ClosestPointOnSegment(ray.origin, a, b);
    Vec3 off = ray.origin - closest;
    if (glm::dot(off, off) < radius * radius)
        return false; // starts inside

    // The capsule is convex and the origin is outside it, so the entry is the earliest entry
    // into any of its pieces: the side of the cylinder and the two end spheres.
    bool found = false;
    SurfaceHit best;
    best.t = maxT;
    Vec3 ba = b - a;
    float baba = glm::dot(ba, ba);
    if (baba > 1e-12f) {
        Vec3 oa = ray.origin - a;
        float bard = glm::dot(ba, ray.dir);
        float baoa = glm::dot(ba, oa);
        float rdoa = glm::dot(ray.dir, oa);
        float oaoa = glm::dot(oa, oa);
        // Quadratic for the infinite cylinder, multiplied through by `baba` to avoid a division.
        // For a = (0, -1, 0), b = (0, 1, 0), radius 0.5 and a ray from (3, 0, 0) along -x: qa = 4,
        // qb = -12, qc = 35, h = 4, t = 2.5.
        float qa = baba - bard * bard;
        float qb = baba * rdoa - baoa * bard;
        float qc = baba * oaoa - baoa * baoa - radius * radius * baba;
        float h = qb * qb - qa * qc;
        // A ray along the axis makes `qa` vanish; it is left to the end spheres below.
        if (qa > 1e-9f * baba && h >= 0) {
            float t = (-qb - std::sqrt(h)) / qa;
            float y = baoa + t * bard;
            // `y` is the fraction along the axis times `baba`; outside 0 to `baba` the point lies
            // beyond the cylinder's ends, where the spheres decide.
            if (t >= 0 && t <= best.t && y > 0 && y < baba) {
                Vec3 p = ray.origin + ray.dir * t;
                Vec3 n = p - (a + ba * (y / baba));
                float len = glm::length(n);
                best.t = t;
                best.normal = len > 0 ? n / len : -ray.dir;
                found = true;
            }
        }
    }
    SurfaceHit capHit;
    // Passing `best.t` as the limit means a sphere replaces the result only when it is entered no
    // later.
    if (RaySphere(ray, a, radius, best.t, capHit)) {
        best = capHit;
        found = true;
    }
    if (RaySphere(ray, b, radius, best.t, capHit)) {
        best = capHit;
        found = true;
    }
    if (found)
        hit = best;
    return found;
}

// Solves for the weights `u` of v1 and `v` of v2 at the crossing point, which is inside when both
// are at least 0 and their sum at most 1. A `det` near zero means a ray parallel to the plane or a
// triangle with no area.
bool RayTriangle(const Ray& ray, Vec3 v0, Vec3 v1, Vec3 v2, float maxT, SurfaceHit& hit)
{
    Vec3 e1 = v1 - v0;
    Vec3 e2 = v2 - v0;
    Vec3 p = glm::cross(ray.dir, e2);
    float det = glm::dot(e1, p);
    if (std::fabs(det) < 1e-12f)
        return false;
    float inv = 1.0f / det;
    Vec3 s = ray.origin - v0;
    float u = glm::dot(s, p) * inv;
    if (u < 0 || u > 1)
        return false;
    Vec3 q = glm::cross(s, e1);
    float v = glm::dot(ray.dir, q) * inv;
    if (v < 0 || u + v > 1)
        return false;
    float t = glm::dot(e2, q) * inv;
    if (t < 0 || t > maxT)
        return false;
    Vec3 n = glm::normalize(glm::cross(e1, e2));
    hit.t = t;
    hit.normal = glm::dot(n, ray.dir) > 0 ? -n : n;
    return true;
}

bool RayShape(const Ray& ray, const PlacedShape& s, float maxT, SurfaceHit& hit)
{
    switch (s.type) {
    case ShapeType::Box: {
        if (s.axisAligned)
            return RayAabb(ray, s.centre - s.half, s.centre + s.half, maxT, hit);
        glm::mat3 toLocal = glm::transpose(s.axes);
        Ray local = Ray::Make(toLocal * (ray.origin - s.centre), toLocal * ray.dir);
        if (!RayAabb(local, -s.half, s.half, maxT, hit))
            return false;
        hit.normal = s.axes * hit.normal;
        return true;
    }
    case ShapeType::Sphere:
        return RaySphere(ray, s.centre, s.radius, maxT, hit);
    case ShapeType::Capsule: {
        Vec3 a, b;
        CapsuleEnds(s, a, b);
        return RayCapsule(ray, a, b, s.radius, maxT, hit);
    }
    case ShapeType::TriangleMesh: {
        if (!s.mesh)
            return false;
        glm::mat3 toLocal = glm::transpose(s.axes);
        Ray local = Ray::Make(toLocal * (ray.origin - s.centre), toLocal * ray.dir);
        if (!s.mesh->RayCast(local, maxT, hit))
            return false;
        hit.normal = s.axes * hit.normal;
        return true;
    }
    }
    return false;
}

Vec3 ClosestPointOnTriangle(Vec3 p, Vec3 a, Vec3 b, Vec3 c)
{
    // Voronoi regions of the triangle, as in Ericson's "Real-Time Collision Detection".
    Vec3 ab = b - a, ac = c - a, ap = p - a;
    float d1 = glm::dot(ab, ap), d2 = glm::dot(ac, ap);
    if (d1 <= 0 && d2 <= 0)
        return a;
    Vec3 bp = p - b;
    float d3 = glm::dot(ab, bp), d4 = glm::dot(ac, bp);
    if (d3 >= 0 && d4 <= d3)
        return b;
    // Edge ab: for a = (0, 0, 0), b = (4, 0, 0), c = (0, 4, 0) and p = (1, -2, 0), d1 = 4, d3 =
    // -12 and vc = -128, so the point is 4 / 16 along ab, (1, 0, 0).
    float vc = d1 * d4 - d3 * d2;
    if (vc <= 0 && d1 >= 0 && d3 <= 0)
        return a + ab * (d1 / (d1 - d3));
    Vec3 cp = p - c;
    float d5 = glm::dot(ab, cp), d6 = glm::dot(ac, cp);
    if (d6 >= 0 && d5 <= d6)
        return c;
    float vb = d5 * d2 - d1 * d6;
    if (vb <= 0 && d2 >= 0 && d6 <= 0)
        return a + ac * (d2 / (d2 - d6));
    float va = d3 * d6 - d5 * d4;
    if (va <= 0 && (d4 - d3) >= 0 && (d5 - d6) >= 0)
        return b + (c - b) * ((d4 - d3) / ((d4 - d3) + (d5 - d6)));
    float denom = va + vb + vc;
    // Written so that a NaN takes this branch too, instead of spreading into the result.
    if (!(std::fabs(denom) > 0))
        return a;
    float inv = 1.0f / denom;
    return a + ab * (vb * inv) + ac * (vc * inv);
}

bool SphereTouchesShape(Vec3 centre, float radius, const PlacedShape& s)
{
    switch (s.type) {
    case ShapeType::Box: {
        if (s.axisAligned)
            return DistanceSqToBox(centre, s.centre - s.half, s.centre + s.half) <= radius * radius;
        Vec3 local = glm::transpose(s.axes) * (centre - s.centre);
        return DistanceSqToBox(local, -s.half, s.half) <= radius * radius;
    }
    case ShapeType::Sphere: {
        Vec3 d = centre - s.centre;
        float r = radius + s.radius;
        return glm::dot(d, d) <= r * r;
    }
    case ShapeType::Capsule: {
        Vec3 a, b;
        CapsuleEnds(s, a, b);
        Vec3 d = centre - ClosestPointOnSegment(centre, a, b);
        float r = radius + s.radius;
        return glm::dot(d, d) <= r * r;
    }
    case ShapeType::TriangleMesh:
        return s.mesh && s.mesh->TouchesSphere(glm::transpose(s.axes) * (centre - s.centre), radius);
    }
    return false;
}

Aabb ShapeBounds(const PlacedShape& s)
{
    Aabb box;
    // A turned box reaches along a world axis by its half sizes times the absolute axis
    // components: half (1, 1, 1) turned 45 degrees about z reaches 0.707 + 0.707 = 1.414 along x.
    glm::mat3 absAxes(glm::abs(s.axes[0]), glm::abs(s.axes[1]), glm::abs(s.axes[2]));
    switch (s.type) {
    case ShapeType::Box: {
        Vec3 e = s.axisAligned ? s.half : absAxes * s.half;
        box.min = s.centre - e;
        box.max = s.centre + e;
        break;
    }
    case ShapeType::Sphere:
        box.min = s.centre - Vec3(s.radius);
        box.max = s.centre + Vec3(s.radius);
        break;
    case ShapeType::Capsule: {
        Vec3 e = glm::abs(s.axes[1]) * s.halfSegment + Vec3(s.radius);
        box.min = s.centre - e;
        box.max = s.centre + e;
        break;
    }
    case ShapeType::TriangleMesh: {
        if (!s.mesh)
            break;
        const Aabb& local = s.mesh->LocalBounds();
        // The mesh's local box need not be centred on its origin, so its centre is turned as well.
        Vec3 c = s.centre + s.axes * local.Centre();
        Vec3 e = absAxes * ((local.max - local.min) * 0.5f);
        box.min = c - e;
        box.max = c + e;
        break;
    }
    }
    return box;
}

} // namespace fs::physics
