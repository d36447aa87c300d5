#pragma once
/// Coloured lines for the debug overlay. Components add lines in OnDrawGizmos (each frame the
/// overlay is on) or at any time with a duration; the renderer draws them and then calls
/// EndFrame.

#include "engine/core/Color.h"
#include "engine/core/Math.h"

#include <vector>

namespace fs {

struct DebugLine
{
    Vec3 from{0};
    Vec3 to{0};
    Color color;
    /// Real time (seconds since start) until which the line stays; lines with 0 last one frame.
    double until = 0;
};

class DebugDraw
{
public:
    /// A world-space line; `seconds` of real time to keep it (0: this frame only).
    void Line(Vec3 from, Vec3 to, Color color, float seconds = 0);
    /// The twelve edges of a box given by centre, size and rotation.
    void Box(Vec3 centre, Vec3 size, Quat rotation, Color color, float seconds = 0);
    /// Three circles of a sphere.
    void Sphere(Vec3 centre, float radius, Color color, float seconds = 0);

    const std::vector<DebugLine>& Lines() const { return lines_; }
    /// Drops the lines whose time is over; `now` is real seconds since start.
    void EndFrame(double now);
    /// Real seconds since start, as the engine last set it.
    double now = 0;

private:
    std::vector<DebugLine> lines_;
};

} // namespace fs
