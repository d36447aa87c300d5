/*
 * Collects debug shapes as plain line segments: Box and Sphere break down into Line calls, and
 * EndFrame throws out the lines that have run out.
 */
#include "engine/core/DebugDraw.h"

#include <algorithm>

namespace fs {

void DebugDraw::Line(Vec3 from, Vec3 to, Color color, float seconds)
{
    // An end time of 0 has already passed at the next EndFrame, so such a line lasts one frame.
    lines_.push_back({from, to, color, seconds > 0 ? now + seconds : 0});
}

void DebugDraw::Box(Vec3 centre, Vec3 size, Quat rotation, Color color, float seconds)
{
    Vec3 h = size * 0.5f;
    Vec3 c[8];
    for (int i = 0; i < 8; ++i) {
        // Bits 0, 1 and 2 of i pick the signs of x, y and z, so corner 5 is (+x, -y, +z). Each
        // edge below joins two corners that differ in one bit.
        Vec3 local((i & 1) ? h.x : -h.x, (i & 2) ? h.y : -h.y, (i & 4) ? h.z : -h.z);
        c[i] = centre + rotation * local;
    }
    const int edges[12][2] = {{0, 1}, {2, 3}, {4, 5}, {6, 7}, {0, 2}, {1, 3},
                              {4, 6}, {5, 7}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};
    for (auto& e : edges)
        Line(c[e[0]], c[e[1]], color, seconds);
}

void DebugDraw::Sphere(Vec3 centre, float radius, Color color, float seconds)
{
    const int segments = 16;
    for (int axis = 0; axis < 3; ++axis) {
        for (int i = 0; i < segments; ++i) {
            float a0 = 2 * kPi * i / segments, a1 = 2 * kPi * (i + 1) / segments;
            auto point = [&](float a) {
                Vec3 p(0);
                // p[axis] stays 0, so each circle lies in the plane across its axis.
                p[(axis + 1) % 3] = std::cos(a) * radius;
                p[(axis + 2) % 3] = std::sin(a) * radius;
                return centre + p;
            };
            Line(point(a0), point(a1), color, seconds);
        }
    }
}

void DebugDraw::EndFrame(double nowSeconds)
{
    now = nowSeconds;
    lines_.erase(std::remove_if(lines_.begin(), lines_.end(),
                                [&](const DebugLine& l) { return l.until <= nowSeconds; }),
                 lines_.end());
}

} // namespace fs
