/*
 * Lays out rooms as a list of floor and wall boxes, then cuts each box into small quads for
 * navigation mesh building. MakeRoomGrid collects all the boxes first, because the quad size comes
 * from their summed surface area, and only then tessellates them. Every face is appended to the
 * same vertex, index and area lists, so its indices are offset by what is already there.
 */
#include "RoomGridLevel.h"

#include <algorithm>
#include <cmath>

namespace fs::navbench {

namespace {
constexpr float kRoom = 10.0f;
constexpr float kWall = 0.3f;
constexpr float kWallHeight = 3.0f;
constexpr float kDoor = 1.6f;
constexpr float kFloorThickness = 0.5f;

struct Box
{
    Vec3 centre, size;
};

float Area(const Box& b)
{
    return 2 * (b.size.x * b.size.y + b.size.y * b.size.z + b.size.x * b.size.z);
}

// One face as an na x nb grid of quads, facing along +n or -n, with outward winding.
void AddFace(NavGeometry& g, Vec3 origin, Vec3 u, Vec3 v, int na, int nb)
{
    // Taken before this face adds vertices, so its indices start after those of earlier faces;
    // faces share no vertices.
    const auto base = static_cast<std::uint32_t>(g.vertices.size());
    for (int j = 0; j <= nb; ++j)
        for (int i = 0; i <= na; ++i)
            g.vertices.push_back(origin + u * (static_cast<float>(i) / na) +
                                 v * (static_cast<float>(j) / nb));
    // A row holds na + 1 vertices, so a + row is one step along v. With na = 2 the first quad uses
    // offsets 0, 1, 3 and 4.
    const auto row = static_cast<std::uint32_t>(na + 1);
    for (int j = 0; j < nb; ++j) {
        for (int i = 0; i < na; ++i) {
            const std::uint32_t a =
                base + static_cast<std::uint32_t>(j) * row + static_cast<std::uint32_t>(i);
            // cross(u, v) points out of the box, so (a, a+u, a+u+v) faces out.
            g.indices.insert(g.indices.end(), {a, a + 1, a + row + 1, a, a + row + 1, a + row});
            // One area per triangle, so two per quad.
            g.areas.push_back(NavArea::Walkable);
            g.areas.push_back(NavArea::Walkable);
        }
    }
}

void AddTessellatedBox(NavGeometry& g, const Box& b, float quad)
{
    const Vec3 h = b.size * 0.5f;
    const Vec3 c = b.centre;
    // Keeps at least one quad on short edges: with 0.7 m quads a 0.3 m edge rounds to 0 and is
    // raised to 1, while a 10 m edge gets 14.
    auto n = [&](float length) { return std::max(1, static_cast<int>(std::lround(length / quad))); };
    const Vec3 X{b.size.x, 0, 0}, Y{0, b.size.y, 0}, Z{0, 0, b.size.z};
    // Each face: a corner, then u and v with cross(u, v) pointing out.
    AddFace(g, c + Vec3(-h.x, h.y, -h.z), Z, X, n(b.size.z), n(b.size.x));  // top (+y)
    AddFace(g, c + Vec3(-h.x, -h.y, -h.z), X, Z, n(b.size.x), n(b.size.z)); // bottom (-y)
    AddFace(g, c + Vec3(h.x, -h.y, -h.z), Y, Z, n(b.size.y), n(b.size.z));  // +x
    AddFace(g, c + Vec3(-h.x, -h.y, -h.z), Z, Y, n(b.size.z), n(b.size.y)); // -x
    AddFace(g, c + Vec3(-h.x, -h.y, h.z), X, Y, n(b.size.x), n(b.size.y));  // +z
    AddFace(g, c + Vec3(-h.x, -h.y, -h.z), Y, X, n(b.size.y), n(b.size.x)); // -z
}
} // namespace

RoomGrid MakeRoomGrid(int roomsX, int roomsZ, std::size_t targetTriangles)
{
    RoomGrid level;
    level.roomSize = kRoom - kWall;
    std::vector<Box> boxes;
    const float pitch = kRoom;

    for (int z = 0; z < roomsZ; ++z) {
        for (int x = 0; x < roomsX; ++x) {
            const Vec3 centre{(static_cast<float>(x) + 0.5f) * pitch, 0,
                              (static_cast<float>(z) + 0.5f) * pitch};
            level.roomCentres.push_back(centre);
            // Lowered by half its thickness so the top lies at y = 0, level with the room centres
            // and the wall bottoms.
            boxes.push_back({centre - Vec3(0, kFloorThickness * 0.5f, 0), {pitch, kFloorThickness, pitch}});
        }
    }
    // Walls along x (constant z), split per room with a doorway unless on the outside.
    auto wallRun = [&](bool alongX, float fixed, float from, float to, bool door) {
        const float mid = (from + to) * 0.5f;
        auto add = [&](float a, float b) {
            const float len = b - a;
            if (len <= 0.01f)
                return;
            const float m = (a + b) * 0.5f;
            if (alongX)
                boxes.push_back({{m, kWallHeight * 0.5f, fixed}, {len, kWallHeight, kWall}});
            else
                boxes.push_back({{fixed, kWallHeight * 0.5f, m}, {kWall, kWallHeight, len}});
        };
        if (door) {
            // For a run from 0 to 10 the pieces are 0 to 4.2 and 5.8 to 10; the gap between them
            // is open to the full wall height.
            add(from, mid - kDoor * 0.5f);
            add(mid + kDoor * 0.5f, to);
        } else {
            add(from, to);
        }
    };
    for (int line = 0; line <= roomsZ; ++line) {
        const bool outer = line == 0 || line == roomsZ;
        for (int x = 0; x < roomsX; ++x)
            wallRun(true, static_cast<float>(line) * pitch, static_cast<float>(x) * pitch,
                    static_cast<float>(x + 1) * pitch, !outer);
    }
    for (int line = 0; line <= roomsX; ++line) {
        const bool outer = line == 0 || line == roomsX;
        for (int z = 0; z < roomsZ; ++z)
            wallRun(false, static_cast<float>(line) * pitch, static_cast<float>(z) * pitch,
                    static_cast<float>(z + 1) * pitch, !outer);
    }

    float area = 0;
    for (const Box& b : boxes)
        area += Area(b);
    // Each quad gives two triangles, so the count is 2 * area / quad², solved here for quad.
    // Rounding per edge makes the total approximate, and the max keeps a target of 0 from dividing
    // by zero.
    const float quad = std::sqrt(2.0f * area / static_cast<float>(std::max<std::size_t>(targetTriangles, 1)));
    for (const Box& b : boxes)
        AddTessellatedBox(level.geometry, b, quad);
    return level;
}

} // namespace fs::navbench
