/*
 * Fills a list of boxes, some of them rotated, with a square grid of furnished rooms. Make walks
 * the rooms row by row, and only the crates draw random numbers, all from one generator, so a seed
 * gives the same level again with the same standard library.
 */
#include "GeneratedLevel.h"

#include <random>

namespace fs::bench {

GeneratedLevel GeneratedLevel::Make(unsigned seed)
{
    GeneratedLevel level;
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> unit(0, 1);
    const float s = kRoomSize, h = kWallHeight, t = 0.3f, door = 2.0f, doorHeight = 2.5f;
    auto add = [&](Vec3 c, Vec3 size, Quat r = Identity()) { level.boxes.push_back({c, size, r}); };

    // A wall along x (facing z) or along z (facing x), with a doorway in its middle.
    auto wall = [&](Vec3 start, bool alongX, bool doorway) {
        Vec3 along = alongX ? Vec3(1, 0, 0) : Vec3(0, 0, 1);
        // Takes distances along the wall from start and heights above the floor, and turns them
        // into a centre and size.
        auto piece = [&](float from, float to, float y0, float y1) {
            Vec3 c = start + along * ((from + to) / 2) + Vec3(0, (y0 + y1) / 2, 0);
            Vec3 size = alongX ? Vec3(to - from, y1 - y0, t) : Vec3(t, y1 - y0, to - from);
            add(c, size);
        };
        if (!doorway) {
            piece(0, s, 0, h);
            return;
        }
        float mid = s / 2;
        piece(0, mid - door / 2, 0, h);
        piece(mid + door / 2, s, 0, h);
        // The lintel above the doorway; kWallHeight must exceed doorHeight for it to have a
        // positive height.
        piece(mid - door / 2, mid + door / 2, doorHeight, h);
    };

    for (int rz = 0; rz < kRooms; ++rz) {
        for (int rx = 0; rx < kRooms; ++rx) {
            Vec3 corner(float(rx) * s, 0, float(rz) * s);
            Vec3 centre = corner + Vec3(s / 2, 0, s / 2);
            level.roomCentres.push_back(centre);
            add(centre + Vec3(0, -0.1f, 0), {s, 0.2f, s});    // floor
            add(centre + Vec3(0, h + 0.1f, 0), {s, 0.2f, s}); // ceiling
            wall(corner, true, rz > 0);                       // south wall, a doorway unless on the edge
            wall(corner, false, rx > 0);                      // west wall
            // Each room adds only its south and west walls, so neighbours never double one; the
            // last row and column close the far sides.
            if (rz == kRooms - 1)
                wall(corner + Vec3(0, 0, s), true, false);
            if (rx == kRooms - 1)
                wall(corner + Vec3(s, 0, 0), false, false);
            // Four pillars.
            for (float px : {-3.0f, 3.0f})
                for (float pz : {-3.0f, 3.0f})
                    add(centre + Vec3(px, h / 2, pz), {0.6f, h, 0.6f});
            // Ten crates along the walls, one in three turned.
            for (int i = 0; i < 10; ++i) {
                // The draws run in a fixed order: size, position, then a turn for some. An extra
                // draw would change every later crate.
                float size = 0.6f + unit(rng) * 0.8f;
                float along = -4.5f + unit(rng) * 9;
                bool northSouth = i % 2 == 0;
                Vec3 c = centre + (northSouth ? Vec3(along, size / 2, (i % 4 < 2 ? -1 : 1) * 5.0f)
                                              : Vec3((i % 4 < 2 ? -1 : 1) * 5.0f, size / 2, along));
                // Turns crates 0, 3, 6 and 9; the others draw no angle.
                Quat r = i % 3 == 0 ? FromEuler({0, unit(rng) * 90, 0}) : Identity();
                add(c, Vec3(size), r);
            }
            // Six stairs up to a ledge in one corner.
            for (int i = 0; i < 6; ++i)
                add(centre + Vec3(-1.5f + 0.4f * float(i), 0.1f * float(i + 1), 4.6f),
                    {0.4f, 0.2f * float(i + 1), 1.2f});
            // Its top is at 1.2 m, level with the sixth step (0.2 * 6).
            add(centre + Vec3(2.0f, 0.6f, 4.6f), {2.0f, 1.2f, 1.2f});
            // Two ramps, tilted.
            add(centre + Vec3(-4.6f, 0.3f, -1), {1.2f, 0.2f, 3}, FromEuler({-20, 0, 0}));
            // Half the length drops 1.5 * sin 15° = 0.39 m, so the low end dips into the floor and
            // its upper edge sits about at floor level.
            add(centre + Vec3(1, 0.3f, -4.6f), {3, 0.2f, 1.2f}, FromEuler({0, 0, 15}));
        }
    }
    return level;
}

} // namespace fs::bench
