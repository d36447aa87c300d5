// Level boxes to one batched mesh.

#include "engine/render/Renderer.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <tuple>
#include <utility>

namespace fs::render {

namespace {

// Cells per face side are capped so a giant box with a tiny cell size cannot make us allocate
// without bound; the mesh as a whole stops growing at the renderer's vertex limit.
constexpr int kMaxCellsPerSide = 256;
constexpr std::size_t kMaxVertices = 16u << 20;

struct FaceFrame
{
    Vec3 normal; // outward
    Vec3 u;      // texture right, as seen from outside
    Vec3 v;      // texture down
};

// Seen from outside each face, u points to the viewer's right and v down, so the top of a
// picture is up on walls.
const FaceFrame kFaces[6] = {
    {{1, 0, 0}, {0, 0, 1}, {0, -1, 0}},   // Right
    {{-1, 0, 0}, {0, 0, -1}, {0, -1, 0}}, // Left
    {{0, 1, 0}, {1, 0, 0}, {0, 0, -1}},   // Top
    {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}},   // Bottom
    {{0, 0, 1}, {-1, 0, 0}, {0, -1, 0}},  // Front
    {{0, 0, -1}, {1, 0, 0}, {0, -1, 0}},  // Back
};

float Extent(Vec3 size, Vec3 axis)
{
    return std::abs(glm::dot(size, axis));
}

bool Usable(const LevelBox& box)
{
    for (int i = 0; i < 3; ++i) {
        if (!std::isfinite(box.size[i]) || box.size[i] <= 0 || !std::isfinite(box.centre[i]))
            return false;
    }
    return std::isfinite(box.texelsPerMetre) && box.texelsPerMetre > 0;
}

} // namespace

MeshData BuildBoxMesh(std::span<const LevelBox> boxes,
                      const std::function<std::array<int, 2>(TextureId)>& textureSize, float maxCellSize,
                      float chunkSize)
{
    if (!std::isfinite(maxCellSize) || maxCellSize <= 0)
        maxCellSize = 2.0f;
    if (!std::isfinite(chunkSize) || chunkSize <= 0)
        chunkSize = 16.0f;

    // Cells are sorted into (chunk, texture) buckets: one range each, so each texture costs one
    // draw per chunk in view.
    struct Bucket
    {
        std::vector<std::uint32_t> indices;
        Vec3 boundsMin{std::numeric_limits<float>::max()};
        Vec3 boundsMax{-std::numeric_limits<float>::max()};
    };
    using Key = std::tuple<long long, long long, long long, std::uint32_t, std::uint32_t>;
    std::map<Key, Bucket> buckets;
    auto chunkOf = [&](float v) { return static_cast<long long>(std::floor(v / chunkSize)); };

    MeshData mesh;
    bool full = false;
    for (const LevelBox& box : boxes) {
        if (full)
            break;
        if (!Usable(box))
            continue;
        for (int f = 0; f < 6; ++f) {
            TextureId texture = box.faceTextures[f];
            if (!texture)
                continue;
            std::array<int, 2> texSize = textureSize ? textureSize(texture) : std::array<int, 2>{0, 0};
            float texW = float(std::max(texSize[0], 1));
            float texH = float(std::max(texSize[1], 1));
            const FaceFrame& face = kFaces[f];
            Quat q = glm::normalize(box.rotation);
            Vec3 half = box.size * 0.5f;
            Vec3 normal = q * face.normal;
            Vec3 uAxis = q * face.u;
            Vec3 vAxis = q * face.v;
            float extentU = Extent(box.size, face.u);
            float extentV = Extent(box.size, face.v);
            int cellsU = std::clamp(int(std::ceil(extentU / maxCellSize)), 1, kMaxCellsPerSide);
            int cellsV = std::clamp(int(std::ceil(extentV / maxCellSize)), 1, kMaxCellsPerSide);
            std::size_t added = std::size_t(cellsU + 1) * std::size_t(cellsV + 1);
            if (mesh.vertices.size() + added > kMaxVertices) {
                full = true; // the rest of the level is left out rather than allocating without bound
                break;
            }

            // The face's top-left corner as seen from outside, then steps along u and v.
            Vec3 corner = box.centre + normal * Extent(half, face.normal) - uAxis * (extentU * 0.5f) -
                          vAxis * (extentV * 0.5f);
            auto base = static_cast<std::uint32_t>(mesh.vertices.size());
            for (int j = 0; j <= cellsV; ++j) {
                for (int i = 0; i <= cellsU; ++i) {
                    Vec3 p = corner + uAxis * (extentU * float(i) / float(cellsU)) +
                             vAxis * (extentV * float(j) / float(cellsV));
                    Vertex vertex;
                    vertex.position = p;
                    vertex.normal = normal;
                    vertex.uv = {glm::dot(p, uAxis) * box.texelsPerMetre / texW,
                                 glm::dot(p, vAxis) * box.texelsPerMetre / texH};
                    mesh.vertices.push_back(vertex);
                }
            }
            // Clockwise as seen from outside: the front side is the one cross(b - a, c - a) points to.
            auto at = [&](int i, int j) { return base + std::uint32_t(j * (cellsU + 1) + i); };
            for (int j = 0; j < cellsV; ++j) {
                for (int i = 0; i < cellsU; ++i) {
                    std::uint32_t a = at(i, j), b = at(i + 1, j), c = at(i + 1, j + 1), d = at(i, j + 1);
                    Vec3 centre = (mesh.vertices[a].position + mesh.vertices[c].position) * 0.5f;
                    Bucket& bucket = buckets[{chunkOf(centre.x), chunkOf(centre.y), chunkOf(centre.z),
                                              texture.index, texture.generation}];
                    bucket.indices.insert(bucket.indices.end(), {a, b, c, a, c, d});
                    for (std::uint32_t v : {a, b, c, d}) {
                        bucket.boundsMin = glm::min(bucket.boundsMin, mesh.vertices[v].position);
                        bucket.boundsMax = glm::max(bucket.boundsMax, mesh.vertices[v].position);
                    }
                }
            }
        }
    }
    for (auto& [key, bucket] : buckets) {
        MeshRange range;
        range.firstIndex = static_cast<std::uint32_t>(mesh.indices.size());
        range.indexCount = static_cast<std::uint32_t>(bucket.indices.size());
        range.texture = TextureId{std::get<3>(key), std::get<4>(key)};
        range.boundsMin = bucket.boundsMin;
        range.boundsMax = bucket.boundsMax;
        mesh.indices.insert(mesh.indices.end(), bucket.indices.begin(), bucket.indices.end());
        mesh.ranges.push_back(range);
    }
    return mesh;
}

} // namespace fs::render
