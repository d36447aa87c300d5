/*
 * Checks and copies a triangle mesh, builds a BVH over the triangles that have an area, and
 * answers ray and sphere queries by walking that tree. Create tests counts, coordinates and
 * indices before it copies anything, so later code can index without tests of its own. The
 * geometry is then held twice: flat arrays with everything that was given, and triangles reordered
 * so that each leaf is one contiguous run. The queries only read these, each with its own stack of
 * node indices.
 */
#include "engine/physics/MeshShape.h"

#include "engine/physics/Geometry.h"
#include "engine/physics/PhysicsWorld.h"

#include <cmath>

namespace fs::physics {

std::unique_ptr<MeshShape> MeshShape::Create(std::span<const Vec3> vertices,
                                             std::span<const std::uint32_t> indices, std::string& error)
{
    if (vertices.empty() || indices.empty()) {
        error = "mesh has no triangles";
        return nullptr;
    }
    if (vertices.size() > kMaxMeshVertices) {
        error = "mesh has more than " + std::to_string(kMaxMeshVertices) + " vertices";
        return nullptr;
    }
    if (indices.size() % 3 != 0) {
        error = "mesh index count " + std::to_string(indices.size()) + " is not a multiple of 3";
        return nullptr;
    }
    if (indices.size() / 3 > kMaxMeshTriangles) {
        error = "mesh has more than " + std::to_string(kMaxMeshTriangles) + " triangles";
        return nullptr;
    }
    // The range limit also keeps the area test below finite: an edge spans at most 2e6 per axis,
    // so the squared length of a cross product stays under 2e26, well inside a float.
    for (std::size_t i = 0; i < vertices.size(); ++i) {
        const Vec3& v = vertices[i];
        if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z) || std::fabs(v.x) > 1e6f ||
            std::fabs(v.y) > 1e6f || std::fabs(v.z) > 1e6f) {
            error = "mesh vertex " + std::to_string(i) + " is not a finite point within 1e6 m";
            return nullptr;
        }
    }
    // Has to pass before the triangles are assembled, as that reads vertices[indices[i]]
    // unchecked. With 8 vertices the highest index accepted is 7.
    for (std::size_t i = 0; i < indices.size(); ++i) {
        if (indices[i] >= vertices.size()) {
            error =
                "mesh index " + std::to_string(i) + " (" + std::to_string(indices[i]) + ") is out of range";
            return nullptr;
        }
    }

    auto mesh = std::unique_ptr<MeshShape>(new MeshShape());
    mesh->vertexData.reserve(vertices.size() * 3);
    for (const Vec3& v : vertices) {
        mesh->vertexData.push_back(v.x);
        mesh->vertexData.push_back(v.y);
        mesh->vertexData.push_back(v.z);
        mesh->bounds.Grow(v);
    }
    // Triangles without area stay in here, so TriangleCount can be larger than the number
    // ForEachTriangle visits.
    mesh->indexData.assign(indices.begin(), indices.end());

    std::vector<Triangle> tris;
    std::vector<Aabb> triBounds;
    tris.reserve(indices.size() / 3);
    triBounds.reserve(indices.size() / 3);
    for (std::size_t i = 0; i + 2 < indices.size(); i += 3) {
        Triangle t{vertices[indices[i]], vertices[indices[i + 1]], vertices[indices[i + 2]]};
        Vec3 n = glm::cross(t.v1 - t.v0, t.v2 - t.v0);
        // The cross product is twice the area: legs of 1 mm give 1e-12 and are kept, legs of 0.01
        // mm give 1e-20 and are dropped.
        if (!(glm::dot(n, n) > 1e-18f))
            continue; // no area: nothing can hit it
        Aabb b;
        b.Grow(t.v0);
        b.Grow(t.v1);
        b.Grow(t.v2);
        tris.push_back(t);
        triBounds.push_back(b);
    }
    if (tris.empty()) {
        error = "mesh has no triangle with an area";
        return nullptr;
    }
    Bvh bvh = BuildBvh(triBounds, 4);
    mesh->nodes = std::move(bvh.nodes);
    mesh->triangles.reserve(tris.size());
    // Leaves address triangles by position in `order`, so an order of 2, 0, 1 puts tris[2] first
    // and spares the queries a lookup.
    for (std::uint32_t i : bvh.order)
        mesh->triangles.push_back(tris[i]);
    return mesh;
}

// `hit` is written only when a triangle is hit, and `best` shrinks with each hit, so the last one
// written is the nearest.
bool MeshShape::RayCast(const Ray& ray, float maxT, SurfaceHit& hit) const
{
    if (nodes.empty())
        return false;
    std::uint32_t stack[kMaxBvhDepth];
    int depth = 0;
    float best = maxT;
    bool found = false;
    const BvhNode* node = &nodes[0];
    if (RayBoxEntry(ray, node->min, node->max, best) == kInfinity)
        return false;
    for (;;) {
        if (node->count > 0) {
            for (std::uint32_t i = 0; i < node->count; ++i) {
                const Triangle& t = triangles[node->first + i];
                SurfaceHit h;
                if (RayTriangle(ray, t.v0, t.v1, t.v2, best, h)) {
                    best = h.t;
                    hit = h;
                    found = true;
                }
            }
        } else {
            // A count of 0 marks an inner node, whose two children sit side by side from `first`.
            const BvhNode* a = &nodes[node->first];
            const BvhNode* b = a + 1;
            float ta = RayBoxEntry(ray, a->min, a->max, best);
            float tb = RayBoxEntry(ray, b->min, b->max, best);
            if (ta > tb) {
                std::swap(ta, tb);
                std::swap(a, b);
            }
            // After the swap `ta` is the nearer entry, so if it is infinite both children are
            // missed. With entries 2 and 5 the child at 2 is walked first and the other waits; a
            // hit at 3 then lets the pop loop discard it.
            if (ta != kInfinity) {
                if (tb != kInfinity)
                    stack[depth++] = std::uint32_t(b - nodes.data());
                node = a;
                continue;
            }
        }
        // Pop the next node that can still hold a nearer hit.
        for (;;) {
            if (depth == 0)
                return found;
            node = &nodes[stack[--depth]];
            if (RayBoxEntry(ray, node->min, node->max, best) != kInfinity)
                break;
        }
    }
}

// Tests the surface only: a sphere wholly inside a closed mesh, clear of its triangles, gives
// false. Just touching counts, and the first triangle within reach ends the walk.
bool MeshShape::TouchesSphere(Vec3 centre, float radius) const
{
    if (nodes.empty())
        return false;
    float r2 = radius * radius;
    std::uint32_t stack[kMaxBvhDepth];
    int depth = 0;
    stack[depth++] = 0;
    while (depth > 0) {
        const BvhNode& node = nodes[stack[--depth]];
        if (DistanceSqToBox(centre, node.min, node.max) > r2)
            continue;
        if (node.count > 0) {
            for (std::uint32_t i = 0; i < node.count; ++i) {
                const Triangle& t = triangles[node.first + i];
                Vec3 d = centre - ClosestPointOnTriangle(centre, t.v0, t.v1, t.v2);
                if (glm::dot(d, d) <= r2)
                    return true;
            }
        } else {
            stack[depth++] = node.first;
            stack[depth++] = node.first + 1;
        }
    }
    return false;
}

void MeshShape::ForEachTriangle(const std::function<void(Vec3, Vec3, Vec3)>& visit) const
{
    for (const Triangle& t : triangles)
        visit(t.v0, t.v1, t.v2);
}

} // namespace fs::physics
