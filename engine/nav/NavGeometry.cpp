/*
 * Collects a level's shapes as a triangle list and checks that list, and the settings for building
 * from it, against fixed limits. AddBox splits a box into triangles and passes them to
 * AddTriangle, which grows the vertex, index and area arrays together so that one area matches
 * three indices. Neither of them validates its input. Both Check methods do that afterwards,
 * returning an empty string for good data and otherwise a text that names the first problem found.
 */
#include "engine/nav/Navigation.h"

#include <cmath>

namespace fs {

namespace {
constexpr std::size_t kMaxTriangles = std::size_t{4} << 20;
// Three vertices for each of the 4,194,304 permitted triangles, which is what AddTriangle stores,
// as it shares none between triangles. Indices up to 12,582,912 fit easily in 32 bits.
constexpr std::size_t kMaxVertices = std::size_t{12} << 20;
constexpr float kMaxCoordinate = 100000.0f;

bool InRange(float v, float lo, float hi)
{
    // Both ends of the range are allowed; NaN and the infinities are refused.
    return std::isfinite(v) && v >= lo && v <= hi;
}
} // namespace

void NavGeometry::AddTriangle(Vec3 a, Vec3 b, Vec3 c, NavArea area)
{
    // Must be read before the pushes: with 6 vertices already stored, the new triangle gets
    // indices 6, 7 and 8.
    const auto base = static_cast<std::uint32_t>(vertices.size());
    vertices.push_back(a);
    vertices.push_back(b);
    vertices.push_back(c);
    indices.insert(indices.end(), {base, base + 1, base + 2});
    areas.push_back(area);
}

void NavGeometry::AddBox(Vec3 center, Vec3 size, Quat rotation, NavArea area)
{
    const Vec3 half = size * 0.5f;
    // Per face: outward axis n and tangents u, v with cross(u, v) = n, so that the corners
    // -u-v, +u-v, +u+v, -u+v give triangles facing out.
    struct Face
    {
        int n, u, v;
        float sign;
    };
    static const Face faces[6] = {{0, 1, 2, 1},  {0, 2, 1, -1}, {1, 2, 0, 1},
                                  {1, 0, 2, -1}, {2, 0, 1, 1},  {2, 1, 0, -1}};
    for (const Face& f : faces) {
        Vec3 n{0}, u{0}, v{0};
        // n reaches out to the face and u, v span it. For size (2, 4, 6) the first face has n =
        // (1, 0, 0), u = (0, 2, 0) and v = (0, 0, 3), so its first corner is (1, -2, -3) before
        // rotation.
        n[f.n] = f.sign * half[f.n];
        u[f.u] = half[f.u];
        v[f.v] = half[f.v];
        const Vec3 corners[4] = {n - u - v, n + u - v, n + u + v, n - u + v};
        Vec3 w[4];
        for (int i = 0; i < 4; ++i)
            w[i] = center + rotation * corners[i];
        AddTriangle(w[0], w[1], w[2], area);
        AddTriangle(w[0], w[2], w[3], area);
    }
}

std::string NavGeometry::Check() const
{
    if (indices.size() % 3 != 0)
        return "the index count " + std::to_string(indices.size()) + " is not a multiple of 3";
    if (areas.size() != TriangleCount())
        return std::to_string(areas.size()) + " areas for " + std::to_string(TriangleCount()) + " triangles";
    if (TriangleCount() > kMaxTriangles)
        return std::to_string(TriangleCount()) + " triangles, more than " + std::to_string(kMaxTriangles);
    if (vertices.size() > kMaxVertices)
        return std::to_string(vertices.size()) + " vertices, more than " + std::to_string(kMaxVertices);
    for (std::size_t i = 0; i < vertices.size(); ++i) {
        const Vec3 v = vertices[i];
        if (!InRange(v.x, -kMaxCoordinate, kMaxCoordinate) ||
            !InRange(v.y, -kMaxCoordinate, kMaxCoordinate) || !InRange(v.z, -kMaxCoordinate, kMaxCoordinate))
            return "vertex " + std::to_string(i) + " is not finite or lies beyond 100 km";
    }
    // An index past the end would read outside the vertex array. Three entries make a triangle, so
    // a bad entry 7 is reported as triangle 2.
    for (std::size_t i = 0; i < indices.size(); ++i) {
        if (indices[i] >= vertices.size())
            return "triangle " + std::to_string(i / 3) + " names vertex " + std::to_string(indices[i]) +
                   " of " + std::to_string(vertices.size());
    }
    for (std::size_t i = 0; i < areas.size(); ++i) {
        if (areas[i] != NavArea::Obstacle && areas[i] != NavArea::Walkable)
            return "triangle " + std::to_string(i) + " has an unknown area";
    }
    if (gates.size() > kMaxTriangles)
        return std::to_string(gates.size()) + " gates, more than " + std::to_string(kMaxTriangles);
    for (std::size_t i = 0; i < gates.size(); ++i) {
        const NavGate& g = gates[i];
        bool good = true;
        // A gate's centre may lie on either side of the origin, but its extents must not be
        // negative; zero passes.
        for (int k = 0; k < 3; ++k)
            good = good && InRange(g.center[k], -kMaxCoordinate, kMaxCoordinate) &&
                   InRange(g.size[k], 0, kMaxCoordinate);
        for (int k = 0; k < 4; ++k)
            good = good && std::isfinite(g.rotation[k]);
        if (!good)
            return "gate " + std::to_string(i) + " is not finite or lies beyond 100 km";
    }
    return {};
}

std::string NavBuildSettings::Check() const
{
    if (!InRange(agentRadius, 0, 5))
        return "agent radius must be 0..5 m";
    if (!InRange(agentHeight, 0.1f, 20))
        return "agent height must be 0.1..20 m";
    if (!InRange(stepHeight, 0, 5))
        return "step height must be 0..5 m";
    if (!InRange(maxSlope, 0, 89))
        return "walkable slope must be 0..89 degrees";
    if (!InRange(cellSize, 0.05f, 1))
        return "cell size must be 0.05..1 m";
    if (!InRange(cellHeight, 0.02f, 1))
        return "cell height must be 0.02..1 m";
    return {};
}

} // namespace fs
