/*
 * Turns placed shapes and logged rays into coloured line segments, handed one at a time to the
 * caller's sink. Shapes are drawn straight from their world-space placement, with curves cut into
 * short chords by one arc helper. The ray log is separate state: rays go into a bounded buffer as
 * they are cast, and a later draw filters them by age.
 */
#include "engine/physics/DebugDraw.h"

#include "engine/physics/MeshShape.h"

#include <cmath>

namespace fs::physics {

namespace {

constexpr int kCircleSegments = 16;

// Joins 16 chords from `fromAngle` to `toAngle`, in radians. `u` is angle 0 and `v` a quarter turn
// on, so they must be perpendicular unit vectors for the arc to be round.
void Circle(Vec3 centre, Vec3 u, Vec3 v, float radius, float fromAngle, float toAngle, Color color,
            const LineSink& sink)
{
    Vec3 prev = centre + (u * std::cos(fromAngle) + v * std::sin(fromAngle)) * radius;
    for (int i = 1; i <= kCircleSegments; ++i) {
        float a = fromAngle + (toAngle - fromAngle) * float(i) / kCircleSegments;
        Vec3 p = centre + (u * std::cos(a) + v * std::sin(a)) * radius;
        sink({prev, p, color});
        prev = p;
    }
}

} // namespace

void DrawShapeWireframe(const PlacedShape& s, Color color, const LineSink& sink)
{
    Vec3 x = s.axes[0], y = s.axes[1], z = s.axes[2];
    switch (s.type) {
    case ShapeType::Box: {
        Vec3 hx, hy, hz;
        if (s.axisAligned) {
            hx = Vec3(s.half.x, 0, 0);
            hy = Vec3(0, s.half.y, 0);
            hz = Vec3(0, 0, s.half.z);
        } else {
            hx = x * s.half.x;
            hy = y * s.half.y;
            hz = z * s.half.z;
        }
        auto corner = [&](int i) {
            return s.centre + hx * float(i & 1 ? 1 : -1) + hy * float(i & 2 ? 1 : -1) +
                   hz * float(i & 4 ? 1 : -1);
        };
        // Corners whose numbers differ in one bit share an edge. Going only from the clear bit to
        // the set one draws the 12 edges once each: corner 0 goes to 1, 2 and 4, corner 7 to none.
        for (int i = 0; i < 8; ++i)
            for (int bit = 1; bit < 8; bit <<= 1)
                if (!(i & bit))
                    sink({corner(i), corner(i | bit), color});
        break;
    }
    case ShapeType::Sphere:
        Circle(s.centre, x, y, s.radius, 0, 2 * kPi, color, sink);
        Circle(s.centre, y, z, s.radius, 0, 2 * kPi, color, sink);
        Circle(s.centre, z, x, s.radius, 0, 2 * kPi, color, sink);
        break;
    case ShapeType::Capsule: {
        Vec3 a, b;
        CapsuleEnds(s, a, b);
        Circle(a, x, z, s.radius, 0, 2 * kPi, color, sink);
        Circle(b, x, z, s.radius, 0, 2 * kPi, color, sink);
        // With y as `v`, angles 0 to pi bulge towards +y, the outer side of `b`; pi to 2 pi bulge
        // towards -y for `a`.
        Circle(b, x, y, s.radius, 0, kPi, color, sink);
        Circle(b, z, y, s.radius, 0, kPi, color, sink);
        Circle(a, x, y, s.radius, kPi, 2 * kPi, color, sink);
        Circle(a, z, y, s.radius, kPi, 2 * kPi, color, sink);
        for (Vec3 side : {x, -x, z, -z})
            sink({a + side * s.radius, b + side * s.radius, color});
        break;
    }
    case ShapeType::TriangleMesh:
        if (s.mesh) {
            s.mesh->ForEachTriangle([&](Vec3 v0, Vec3 v1, Vec3 v2) {
                Vec3 w0 = s.centre + s.axes * v0, w1 = s.centre + s.axes * v1, w2 = s.centre + s.axes * v2;
                sink({w0, w1, color});
                sink({w1, w2, color});
                sink({w2, w0, color});
            });
        }
        break;
    }
}

void RayLog::Add(Vec3 from, Vec3 to, bool hit, double time)
{
    Record r{from, to, hit, time};
    if (records.size() < kCapacity) {
        records.push_back(r);
        return;
    }
    // Once full, `next` is the oldest entry: the 4097th ray replaces slot 0 and moves `next` to 1.
    records[next] = r;
    next = (next + 1) % kCapacity;
}

void RayLog::Clear()
{
    records.clear();
    next = 0;
}

void RayLog::Draw(double now, const LineSink& sink) const
{
    for (const Record& r : records) {
        if (r.time < now - kKeepSeconds)
            continue;
        sink({r.from, r.to, r.hit ? Color::Red() : Color::White()});
    }
}

} // namespace fs::physics
