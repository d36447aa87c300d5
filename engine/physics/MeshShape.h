#pragma once
/// A static triangle mesh in its own space: the triangles and a BVH over them for our ray and
/// sphere queries, and the flat arrays Bullet's mesh shape reads.

#include "engine/physics/Bvh.h"

#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace fs::physics {

struct Ray;
struct SurfaceHit;

class MeshShape
{
public:
    /// Copies and checks the input; nullptr with `error` set when it is malformed (counts over
    /// the limits, indices out of range, non-finite vertices, no triangle with an area).
    static std::unique_ptr<MeshShape> Create(std::span<const Vec3> vertices,
                                             std::span<const std::uint32_t> indices, std::string& error);

    /// In mesh space; double-sided, the normal faces the ray.
    bool RayCast(const Ray& ray, float maxT, SurfaceHit& hit) const;
    bool TouchesSphere(Vec3 centre, float radius) const;
    const Aabb& LocalBounds() const { return bounds; }

    int VertexCount() const { return int(vertexData.size() / 3); }
    int TriangleCount() const { return int(indexData.size() / 3); }
    /// xyz per vertex and three indices per triangle, kept alive for Bullet.
    float* VertexData() { return vertexData.data(); }
    int* IndexData() { return indexData.data(); }

    void ForEachTriangle(const std::function<void(Vec3, Vec3, Vec3)>& visit) const;

private:
    struct Triangle
    {
        Vec3 v0, v1, v2;
    };

    std::vector<float> vertexData;
    std::vector<int> indexData;
    std::vector<Triangle> triangles; // non-degenerate ones, in BVH leaf order
    std::vector<BvhNode> nodes;
    Aabb bounds;
};

} // namespace fs::physics
