// Level boxes to a batched mesh (no OpenGL needed).

#include "engine/render/Renderer.h"

#include <gtest/gtest.h>

#include <cmath>

namespace fs::render {
namespace {

// These ids belong to no real texture. The mesh builder takes texture sizes from the function
// passed to it, so it is enough that the two differ.
const TextureId kStone{1, 1};
const TextureId kWood{2, 1};

std::array<int, 2> Size64(TextureId)
{
    return {64, 64};
}

// All six faces get the same texture. Passing {} leaves them all without one, and a test can then
// switch on the single face it wants to look at.
LevelBox Box(Vec3 centre, Vec3 size, TextureId all)
{
    LevelBox b;
    b.centre = centre;
    b.size = size;
    b.faceTextures.fill(all);
    return b;
}

TEST(BoxMesh, FacesInOneChunkAreGroupedIntoOneRangePerTexture)
{
    // Both boxes lie inside the chunk from (0, 0, 0) to (8, 8, 8).
    LevelBox a = Box({4, 4, 4}, {1, 1, 1}, kStone);
    // Box a now has five stone faces and one wood face. With the six of box b that makes 5 stone
    // and 7 wood.
    a.faceTextures[int(BoxFace::Top)] = kWood;
    LevelBox b = Box({6, 4, 4}, {1, 1, 1}, kWood);
    LevelBox boxes[] = {a, b};
    MeshData mesh = BuildBoxMesh(boxes, Size64, 1.0f, 8.0f);
    ASSERT_EQ(mesh.ranges.size(), 2u);
    std::uint32_t stoneFaces = 0, woodFaces = 0;
    // The boxes are 1 m and so is the cell size, so a face is one cell of two triangles, 6
    // indices.
    for (const MeshRange& r : mesh.ranges)
        (r.texture == kStone ? stoneFaces : woodFaces) += r.indexCount / 6;
    EXPECT_EQ(stoneFaces, 5u);
    EXPECT_EQ(woodFaces, 7u);
    // The ranges lie end to end in the index list, with no gap or overlap.
    EXPECT_EQ(mesh.ranges[0].firstIndex + mesh.ranges[0].indexCount, mesh.ranges[1].firstIndex);
}

TEST(BoxMesh, LongWallIsSplitIntoChunksWhoseBoundsHoldTheirTriangles)
{
    // The wall runs from x = -15 to 15. With 8 m chunks it crosses the borders at -8, 0 and 8,
    // which gives at least four ranges.
    LevelBox wall = Box({0, 1, 0}, {30, 2, 0.5f}, {});
    wall.faceTextures[int(BoxFace::Back)] = kStone;
    MeshData mesh = BuildBoxMesh(std::span(&wall, 1), Size64, 1.0f, 8.0f);
    EXPECT_GE(mesh.ranges.size(), 4u);
    std::uint32_t cells = 0;
    for (const MeshRange& r : mesh.ranges) {
        ASSERT_LE(r.boundsMin.x, r.boundsMax.x);
        // The limit is the 8 m chunk plus one 1 m cell, which leaves room for a cell that reaches
        // over the border.
        EXPECT_LE(r.boundsMax.x - r.boundsMin.x, 9.0f);
        for (std::uint32_t i = r.firstIndex; i < r.firstIndex + r.indexCount; ++i) {
            Vec3 p = mesh.vertices[mesh.indices[i]].position;
            ASSERT_TRUE(glm::all(glm::greaterThanEqual(p, r.boundsMin)) &&
                        glm::all(glm::lessThanEqual(p, r.boundsMax)));
        }
        cells += r.indexCount / 6;
    }
    EXPECT_EQ(cells, 30u * 2u); // every cell once
}

TEST(BoxMesh, FacesWithoutTextureAndUnusableBoxesAreLeftOut)
{
    LevelBox open = Box({4, 4, 4}, {1, 1, 1}, kStone);
    // Only this box adds to the mesh, with its five textured faces. The flat one has no height and
    // the broken one has no valid centre.
    open.faceTextures[int(BoxFace::Front)] = {};
    LevelBox flat = Box({4, 4, 4}, {1, 0, 1}, kStone);
    LevelBox broken = Box({4, NAN, 4}, {1, 1, 1}, kStone);
    LevelBox boxes[] = {open, flat, broken};
    MeshData mesh = BuildBoxMesh(boxes, Size64, 1.0f);
    ASSERT_EQ(mesh.ranges.size(), 1u);
    EXPECT_EQ(mesh.indices.size(), 5u * 6u);
}

TEST(BoxMesh, EveryTriangleFacesOutwardAlongItsNormalWhateverTheRotation)
{
    const Quat rotations[] = {Identity(), FromEuler({0, 90, 0}), FromEuler({30, 45, 10}),
                              FromEuler({180, 0, 0})};
    for (Quat q : rotations) {
        LevelBox box = Box({1, 2, 3}, {2, 1, 3}, kStone);
        box.rotation = q;
        // Cells of 0.7 m cut these faces into several pieces, so inner triangles are checked as
        // well as those at the corners.
        MeshData mesh = BuildBoxMesh(std::span(&box, 1), Size64, 0.7f);
        for (std::size_t i = 0; i < mesh.indices.size(); i += 3) {
            const Vertex& a = mesh.vertices[mesh.indices[i]];
            const Vertex& b = mesh.vertices[mesh.indices[i + 1]];
            const Vertex& c = mesh.vertices[mesh.indices[i + 2]];
            // The renderer draws the side that cross(b - a, c - a) points to.
            Vec3 front = glm::normalize(glm::cross(b.position - a.position, c.position - a.position));
            // Both vectors have length 1, so a product near 1 means they point the same way. A
            // triangle wound the wrong way would give about -1.
            ASSERT_GT(glm::dot(front, a.normal), 0.999f);
            // ...and that side looks away from the box's centre.
            ASSERT_GT(glm::dot(a.position - box.centre, a.normal), 0.0f);
        }
    }
}

TEST(BoxMesh, TexturesRepeatByTexelsPerMetreAndTileAcrossNeighbours)
{
    // Two 2 m walls side by side, 32 texels per metre, 64-texel texture: one repeat per wall,
    // and the second continues where the first ends.
    LevelBox left = Box({-1, 0, 0}, {2, 2, 0.5f}, {});
    LevelBox right = Box({1, 0, 0}, {2, 2, 0.5f}, {});
    left.faceTextures[int(BoxFace::Back)] = kStone;
    right.faceTextures[int(BoxFace::Back)] = kStone;
    LevelBox boxes[] = {left, right};
    MeshData mesh = BuildBoxMesh(boxes, Size64, 10.0f);
    // A 10 m cell is larger than the walls, so each wall is a single cell with four corners, and
    // the two walls do not share any.
    ASSERT_EQ(mesh.vertices.size(), 8u);
    auto uAt = [&](float x, float y) {
        // Both walls have a corner at x = 0 and the first match is returned. The two u checks
        // below can hold together only if the right wall carries on from the left one's u.
        for (const Vertex& v : mesh.vertices) {
            if (std::abs(v.position.x - x) < 1e-4f && std::abs(v.position.y - y) < 1e-4f)
                return v.uv;
        }
        ADD_FAILURE() << "no vertex at " << x << ", " << y;
        return Vec2(0);
    };
    EXPECT_NEAR(uAt(0, 1).x - uAt(-2, 1).x, 1.0f, 1e-5f);
    EXPECT_NEAR(uAt(2, 1).x - uAt(0, 1).x, 1.0f, 1e-5f);
    // Texture rows run downwards, so the top of the wall has the smaller v.
    EXPECT_NEAR(uAt(-2, -1).y - uAt(-2, 1).y, 1.0f, 1e-5f);
}

TEST(BoxMesh, FacesAreSplitIntoCellsNoLargerThanAsked)
{
    LevelBox wall = Box({0, 0, 0}, {3, 2, 1}, {});
    wall.faceTextures[int(BoxFace::Back)] = kStone;
    MeshData mesh = BuildBoxMesh(std::span(&wall, 1), Size64, 1.0f);
    EXPECT_EQ(mesh.indices.size() / 6, 3u * 2u);
    // Cells of one face share their corners: 3 x 2 cells need a grid of 4 x 3 vertices, not 6 x 4.
    EXPECT_EQ(mesh.vertices.size(), 4u * 3u);
    // A tiny cell size on a huge box stays bounded.
    LevelBox huge = Box({0, 0, 0}, {1e6f, 1e6f, 1}, {});
    huge.faceTextures[int(BoxFace::Back)] = kStone;
    MeshData big = BuildBoxMesh(std::span(&huge, 1), Size64, 0.001f);
    // Taken literally, the cell size would give a billion cells along each side. The limit is that
    // of a 256 x 256 grid, which has 257 vertices along a side.
    EXPECT_LE(big.vertices.size(), 257u * 257u);
}

} // namespace
} // namespace fs::render
