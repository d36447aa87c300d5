// Level boxes to one batched mesh.

#include "engine/render/Renderer.h"

#include <algorithm>
#include <cmath>
#include <map>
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
                      const std::function<std::array<int, 2>(TextureId)>& textureSize, float maxCellSize)
{
    if (!std::isfinite(maxCellSize) || maxCellSize <= 0)
        maxCellSize = 1.0f;

    // Faces grouped by texture, so each texture is one range and one draw call.
    std::map<std::pair<std::uint32_t, std::uint32_t>, std::vector<std::pair<std::size_t, int>>> byTexture;
    for (std::size_t b = 0; b < boxes.size(); ++b) {
        if (!Usable(boxes[b]))
            continue;
        for (int f = 0; f < 6; ++f) {
            TextureId t = boxes[b].faceTextures[f];
            if (t)
                byTexture[{t.index, t.generation}].push_back({b, f});
        }
    }

    MeshData mesh;
    for (auto& [key, faces] : byTexture) {
        TextureId texture{key.first, key.second};
        std::array<int, 2> texSize = textureSize ? textureSize(texture) : std::array<int, 2>{0, 0};
        float texW = float(std::max(texSize[0], 1));
        float texH = float(std::max(texSize[1], 1));
        MeshRange range;
        range.firstIndex = static_cast<std::uint32_t>(mesh.indices.size());
        range.texture = texture;

        for (auto [b, f] : faces) {
            const LevelBox& box = boxes[b];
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
            if (mesh.vertices.size() + added > kMaxVertices)
                break;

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
                    std::uint32_t a = at(i, j), bb = at(i + 1, j), c = at(i + 1, j + 1), d = at(i, j + 1);
                    mesh.indices.insert(mesh.indices.end(), {a, bb, c, a, c, d});
                }
            }
        }
        range.indexCount = static_cast<std::uint32_t>(mesh.indices.size()) - range.firstIndex;
        if (range.indexCount > 0)
            mesh.ranges.push_back(range);
    }
    return mesh;
}

} // namespace fs::render
