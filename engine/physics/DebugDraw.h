#pragma once
/// Debug drawing: collider wireframes and the ray casts of the last second of game time.

#include "engine/physics/Geometry.h"

#include <functional>
#include <vector>

namespace fs::physics {

using LineSink = std::function<void(const DebugLine&)>;

void DrawShapeWireframe(const PlacedShape& shape, Color color, const LineSink& sink);

/// The recent ray casts, in a ring of bounded size.
class RayLog
{
public:
    static constexpr std::size_t kCapacity = 4096;
    static constexpr double kKeepSeconds = 1.0;

    void Add(Vec3 from, Vec3 to, bool hit, double time);
    void Clear();
    /// Rays cast at or after `now` - 1 s: red up to the hit, white when they hit nothing.
    void Draw(double now, const LineSink& sink) const;
    std::size_t Size() const { return records.size(); }

private:
    struct Record
    {
        Vec3 from, to;
        bool hit;
        double time;
    };
    std::vector<Record> records;
    std::size_t next = 0; // oldest entry once the ring is full
};

} // namespace fs::physics
