/*
 * Moves one upright capsule through the world by sweeping it against nearby bodies and sliding
 * along what it hits. Move runs the stages in order: ride the platform it last stood on, push out
 * of overlaps, go up, go sideways, go down. Slide and Down find obstacles through Sweep and record
 * contacts in result; Move then saves the ground in the body's motor state, where the next call's
 * Ride reads it. The helpers depend on the members that Move sets first, such as body, skin and
 * collideMask, so they work only within a move.
 */
#include "engine/physics/CharacterMover.h"

#include <algorithm>
#include <cmath>

namespace fs::physics {

namespace {

// Motion still left after this many sweeps is dropped.
constexpr int kMaxSlides = 6;
constexpr int kMaxPlanes = 5;
constexpr int kDepenetrationPasses = 4;
constexpr float kBoundsMargin = 0.01f;
constexpr float kMaxMove = 100000.0f;
// Sweeping almost along a surface would make the backing-off huge; this caps it at five skins.
constexpr float kMinApproachCosine = 0.2f;

btVector3 ToBt(Vec3 v)
{
    return {v.x, v.y, v.z};
}
Vec3 FromBt(const btVector3& v)
{
    return {v.x(), v.y(), v.z()};
}

// The rotation is identity, so the capsule stands along Y however the body itself is turned.
btTransform Upright(Vec3 centre)
{
    btTransform t;
    t.setIdentity();
    t.setOrigin(ToBt(centre));
    return t;
}

/// Removes from `v` what would push into any of the planes; along a crease when two planes
/// meet, nothing in a corner of three.
Vec3 ClipToPlanes(Vec3 v, const Vec3* planes, int count)
{
    // Tolerance for rounding: a vector already clipped to a plane must not count as pushing into
    // it again.
    constexpr float kEps = 1e-6f;
    bool violates = false;
    for (int i = 0; i < count; ++i)
        violates |= glm::dot(v, planes[i]) < -kEps;
    if (!violates)
        return v;
    // Try one plane at a time: remove the part going into it and accept the rest if it enters no
    // other plane. With v = (1, 0, 1) and a wall normal of (-1, 0, 0), into is -1 and c becomes
    // (0, 0, 1).
    for (int i = 0; i < count; ++i) {
        float into = glm::dot(v, planes[i]);
        if (into >= -kEps)
            continue;
        Vec3 c = v - planes[i] * into;
        bool ok = true;
        for (int j = 0; j < count && ok; ++j)
            ok = j == i || glm::dot(c, planes[j]) >= -kEps;
        if (ok)
            return c;
    }
    for (int i = 0; i < count; ++i) {
        for (int j = i + 1; j < count; ++j) {
            Vec3 crease = glm::cross(planes[i], planes[j]);
            float len = glm::length(crease);
            // Nearly parallel planes have no usable crease, and dividing by this length would blow
            // up rounding errors.
            if (len < 1e-4f)
                continue;
            crease /= len;
            Vec3 c = crease * glm::dot(v, crease);
            bool ok = true;
            for (int k = 0; k < count && ok; ++k)
                ok = glm::dot(c, planes[k]) >= -kEps;
            if (ok)
                return c;
        }
    }
    return Vec3(0);
}

// One instance serves all the candidates of a sweep. The closest fraction carries over from body
// to body, and Bullet reports only hits nearer than it, so each result may simply overwrite the
// last.
struct SweepResult : btCollisionWorld::ConvexResultCallback
{
    Vec3 normal{0, 1, 0};
    Vec3 point{0, 0, 0};
    const btCollisionObject* object = nullptr;

    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool) override
    {
        m_closestHitFraction = r.m_hitFraction;
        normal = FromBt(r.m_hitNormalLocal);
        point = FromBt(r.m_hitPointLocal);
        object = r.m_hitCollisionObject;
        return r.m_hitFraction;
    }
};

// The starting depth acts as a threshold: only contacts with a smaller distance are taken, and a
// negative distance means overlap.
struct DeepestContact : btCollisionWorld::ContactResultCallback
{
    const btCollisionObject* self = nullptr;
    float depth = 0;
    Vec3 normal{0, 1, 0};
    bool found = false;

    btScalar addSingleResult(btManifoldPoint& p, const btCollisionObjectWrapper* wrap0, int, int,
                             const btCollisionObjectWrapper*, int, int) override
    {
        if (p.getDistance() < depth) {
            depth = p.getDistance();
            // Bullet's normal on body 1 points towards body 0.
            Vec3 n = FromBt(p.m_normalWorldOnB);
            // Bullet may hand over the pair in either order. The normal must point from the
            // obstacle to the capsule, because Depenetrate moves along it.
            normal = wrap0->getCollisionObject() == self ? n : -n;
            found = true;
        }
        return 0;
    }
};

} // namespace

// Visits the bodies near the box that the capsule collides with, from the static tree and the
// moving one. Triggers, the capsule itself, its own group and layers outside collideMask are left
// out. The zero displacement turns the swept query into a plain overlap test.
template <class Visit> void CharacterMover::ForEachObstacle(const Aabb& box, Visit&& visit)
{
    std::span<const StaticTree::Item> items = w.tree.Items();
    Vec3 centre = box.Centre();
    Vec3 half = (box.max - box.min) * 0.5f;
    w.tree.QuerySweptBox(centre, Vec3(0), half, [&](std::uint32_t i, float) {
        const StaticTree::Item& item = items[i];
        if (item.active && !item.trigger && (item.layerBit & collideMask) && item.body != self &&
            !SameGroup(item.body))
            visit(item.body);
    });
    w.moving.QueryBox(box, [&](std::uint32_t slot) {
        const Body& b = w.bodies[slot];
        if (slot != self && !b.trigger && ((collideMask >> b.layer) & 1u) && !SameGroup(slot))
            visit(slot);
    });
}

// Bullet's pair test reads the transform stored in the object, so this must follow every change of
// centre before testing.
void CharacterMover::PlaceSelf(Vec3 centre)
{
    body->object->setWorldTransform(Upright(centre));
}

// Returns the nearest hit, or one with hit == false when nothing is in the way or delta is too
// short to have a direction.
CharacterMover::Hit CharacterMover::Sweep(Vec3 from, Vec3 delta)
{
    Hit best;
    float length = glm::length(delta);
    if (length < 1e-7f)
        return best;
    Vec3 dir = delta / length;
    Vec3 extents(radius + kBoundsMargin, halfSegment + radius + kBoundsMargin, radius + kBoundsMargin);
    Ray ray = Ray::Make(from, dir);

    candidates.clear();
    std::span<const StaticTree::Item> items = w.tree.Items();
    w.tree.QuerySweptBox(from, delta, extents, [&](std::uint32_t i, float entry) {
        const StaticTree::Item& item = items[i];
        if (item.active && !item.trigger && (item.layerBit & collideMask) && item.body != self &&
            !SameGroup(item.body))
            candidates.emplace_back(entry, item.body);
    });
    w.moving.QuerySweep(ray, length, extents, [&](std::uint32_t slot) {
        const Body& b = w.bodies[slot];
        if (slot == self || b.trigger || !((collideMask >> b.layer) & 1u) || SameGroup(slot))
            return;
        Aabb box = ShapeBounds(w.Place(b));
        // Growing the body's box by the capsule's extents reduces the sweep to a ray from the
        // capsule's centre. The entry distance is never beyond the real hit, since the boxes
        // enclose the shapes.
        float entry = RayBoxEntry(ray, box.min - extents, box.max + extents, length);
        if (entry != kInfinity)
            candidates.emplace_back(entry, slot);
    });
    if (candidates.empty())
        return best;
    // Nearest first, so that the sweeps beyond the first hit can be skipped.
    std::sort(candidates.begin(), candidates.end());

    btTransform fromT = Upright(from);
    btTransform toT = Upright(from + delta);
    SweepResult cb;
    for (const auto& [entry, slot] : candidates) {
        // A hit at half of a 4 m sweep lies at 2 m, so a candidate whose box is entered at 2.5 m
        // cannot beat it, nor can those sorted after it.
        if (entry > cb.m_closestHitFraction * length)
            break;
        Body& other = w.bodies[slot];
        btCollisionWorld::objectQuerySingle(capsule, fromT, toT, other.object.get(), other.shape.get(),
                                            other.object->getWorldTransform(), cb, 0);
    }
    if (!cb.object)
        return best;
    best.hit = true;
    best.distance = cb.m_closestHitFraction * length;
    // The normal is turned against the sweep, as the clipping and slope tests expect; a zero
    // normal falls back to straight back along the path.
    best.normal = glm::dot(cb.normal, dir) > 0 ? -cb.normal : cb.normal;
    float nlen = glm::length(best.normal);
    best.normal = nlen > 0 ? best.normal / nlen : -dir;
    best.point = cb.point;
    best.body = std::uint32_t(cb.object->getUserIndex());
    return best;
}

// Resolves only the deepest contact in each pass and then tests again, because leaving one body
// can push the capsule into another.
Vec3 CharacterMover::Depenetrate(Vec3 centre)
{
    Vec3 extents(radius + kBoundsMargin, halfSegment + radius + kBoundsMargin, radius + kBoundsMargin);
    for (int pass = 0; pass < kDepenetrationPasses; ++pass) {
        PlaceSelf(centre);
        DeepestContact deepest;
        deepest.self = body->object.get();
        // Contacts closer than half a skin count too: they are pushed back out to a full skin.
        deepest.depth = skin * 0.5f;
        deepest.m_closestDistanceThreshold = skin;
        ForEachObstacle(Aabb{centre - extents, centre + extents}, [&](std::uint32_t slot) {
            w.bullet.World().contactPairTest(body->object.get(), w.bodies[slot].object.get(), deepest);
        });
        if (!deepest.found)
            break;
        // With a skin of 0.04 and a depth of -0.03 the capsule moves 0.07, which leaves a gap of
        // one full skin.
        centre += deepest.normal * (skin - deepest.depth);
    }
    return centre;
}

bool CharacterMover::Walkable(const Hit& hit) const
{
    // A larger Y means a flatter surface, so the comparison is with the cosine of the limit.
    if (hit.normal.y >= cosSlopeLimit)
        return true;
    if (hit.normal.y <= 0.02f)
        return false;
    // A rounded contact on an edge (a stair's nose, a ledge) leans more than the face we stand
    // on: look straight down just beside the contact, towards the obstacle.
    Vec3 side(hit.normal.x, 0, hit.normal.z);
    float len = glm::length(side);
    if (len < 1e-5f)
        return false;
    // The ray starts 1 cm inside the contact and 5 cm above it. With a reach of 10 cm it finds a
    // face down to 5 cm below the contact.
    Vec3 origin = hit.point - side / len * 0.01f + Vec3(0, 0.05f, 0);
    SurfaceHit below;
    if (!RayShape(Ray::Make(origin, Vec3(0, -1, 0)), w.Place(hit.body), 0.1f, below))
        return false;
    return below.normal.y >= cosSlopeLimit;
}

// Keeps groundPoint along with the result, since Move needs its height to tell a step from
// something taller.
void CharacterMover::Land(const Hit& hit)
{
    result.grounded = true;
    result.hitBelow = true;
    const Body& g = w.bodies[hit.body];
    result.ground = g.Id(hit.body);
    result.groundNormal = hit.normal;
    groundPoint = hit.point;
}

// Advances to each hit, clips the leftover motion against all planes kept so far and sweeps again.
// Earlier planes stay in force, so the capsule does not bounce between two walls. The pass decides
// which flags are set and whether ground ends the slide.
Vec3 CharacterMover::Slide(Vec3 centre, Vec3 motion, Pass pass, std::optional<Vec3> firstPlane)
{
    Vec3 planes[kMaxPlanes];
    int planeCount = 0;
    if (firstPlane)
        planes[planeCount++] = *firstPlane;
    Vec3 remaining = ClipToPlanes(motion, planes, planeCount);
    for (int i = 0; i < kMaxSlides; ++i) {
        float length = glm::length(remaining);
        if (length < 1e-6f)
            break;
        Vec3 dir = remaining / length;
        // Look a little beyond the move, so that it ends a skin short of what it would touch.
        Hit hit = Sweep(centre, dir * (length + skin / kMinApproachCosine));
        float advance = length;
        if (hit.hit) {
            // Backing off by skin / approach along the path leaves one skin measured straight out
            // from the surface. At a cosine of 0.5 and a skin of 0.04, a hit at 1.0 m allows an
            // advance of 0.92 m.
            float approach = std::max(-glm::dot(dir, hit.normal), kMinApproachCosine);
            advance = std::clamp(hit.distance - skin / approach, 0.0f, length);
        }
        if (!hit.hit || advance >= length) {
            centre += remaining;
            break;
        }
        centre += dir * advance;

        Vec3 n = hit.normal;
        switch (pass) {
        case Pass::Up:
            result.hitAbove = true;
            break;
        case Pass::Side:
            result.hitSides = true;
            if (n.y < cosSlopeLimit) {
                // Walls, and slopes too steep to walk, stop us sideways rather than lift us.
                Vec3 side(n.x, 0, n.z);
                float len = glm::length(side);
                if (len > 1e-3f)
                    n = side / len;
            }
            break;
        case Pass::Down:
            result.hitBelow = true;
            // Landing ends the pass, so that the rest of the fall does not make the character
            // creep down a slope it can stand on.
            if (Walkable(hit)) {
                Land(hit);
                return centre;
            }
            break;
        case Pass::Ride:
            break;
        }
        remaining = dir * (length - advance);
        if (planeCount < kMaxPlanes)
            planes[planeCount++] = n;
        remaining = ClipToPlanes(remaining, planes, planeCount);
        if (glm::dot(remaining, motion) <= 0)
            break; // never turn back against the move
    }
    return centre;
}

// Drops the capsule by fall, and looks up to snap further for ground to step down to. The extra
// reach is used only when it finds walkable ground; otherwise the capsule falls by just the amount
// asked for.
Vec3 CharacterMover::Down(Vec3 centre, float fall, float snap)
{
    // The probe finds ground we are touching even when the move does not go down.
    float probe = 2 * skin;
    Hit hit = Sweep(centre, Vec3(0, -(fall + snap + probe), 0));
    if (!hit.hit) {
        centre.y -= fall;
        return centre;
    }
    float advance = std::max(0.0f, hit.distance - skin);
    // The ground is met within the fall, counting the skin that must remain. A fall of 0.1 with a
    // skin of 0.04 and a hit at 0.12 goes down 0.08.
    if (hit.distance <= fall + skin) {
        centre.y -= advance;
        result.hitBelow = true;
        if (Walkable(hit)) {
            Land(hit);
            return centre;
        }
        // Too steep to stand on: the rest of the fall slides down along it.
        return Slide(centre, Vec3(0, -(fall - advance), 0), Pass::Down, hit.normal);
    }
    bool touching = hit.distance <= fall + probe;
    if (Walkable(hit) && (touching || snap > 0)) {
        centre.y -= advance;
        Land(hit);
        return centre;
    }
    if (touching)
        result.hitBelow = true;
    centre.y -= fall;
    return centre;
}

// Carries the capsule along with the kinematic body it stood on, turning included. The move goes
// through Slide, so a wall still stops a carried character.
Vec3 CharacterMover::Ride(Vec3 centre)
{
    const MotorState& m = body->motor;
    if (!m.grounded)
        return centre;
    const Body* g = w.Find(m.ground);
    // The serial shows whether this is still the body that was stood on, rather than another one
    // under the same id.
    if (!g || g->serial != m.groundSerial || !g->enabled || g->motion != MotionType::Kinematic)
        return centre;
    const btTransform& now = g->object->getWorldTransform();
    btQuaternion q = now.getRotation();
    Quat rotationNow(q.w(), q.x(), q.y(), q.z());
    // Takes the centre into the platform's old frame and back out of its current one. For a
    // platform that went from x = 2 to x = 3 without turning, a centre at 2.5 has a local 0.5 and
    // is carried to 3.5.
    Vec3 local = glm::inverse(m.groundRotation) * (centre - m.groundPosition);
    Vec3 carried = FromBt(now.getOrigin()) + rotationNow * local;
    return Slide(centre, carried - centre, Pass::Ride);
}

MotorResult CharacterMover::Move(std::uint32_t slot, Vec3 displacement, const MotorSettings& settings)
{
    self = slot;
    body = &w.bodies[slot];
    body->character = true;
    capsule = static_cast<btConvexShape*>(body->shape.get());
    radius = body->radius;
    halfSegment = body->halfSegment;
    // std::clamp would let NaN through, so values that are not finite take the fallback.
    auto clampSetting = [](float v, float lo, float hi, float fallback) {
        return std::isfinite(v) ? std::clamp(v, lo, hi) : fallback;
    };
    skin = clampSetting(settings.skinWidth, 0.001f, radius * 0.5f, std::min(0.04f, radius * 0.5f));
    stepHeight = clampSetting(settings.stepHeight, 0.0f, 2 * (halfSegment + radius), 0.3f);
    // The small allowance keeps a slope of exactly the limit walkable despite rounding.
    cosSlopeLimit = Cos(clampSetting(settings.slopeLimit, 0.0f, 89.0f, 45.0f) * kDegToRad) - 1e-4f;
    collideMask = w.layerRows[body->layer];
    result = {};

    float length = glm::length(displacement);
    if (length > kMaxMove) {
        w.warnings.Report(Warning::BadMotor, "a character move longer than 100 km was shortened");
        displacement *= kMaxMove / length;
    }

    Vec3 start = body->position + Rotate(body->rotation, body->centre);
    Vec3 centre = start;
    if (settings.ridePlatforms)
        centre = Ride(centre);
    centre = Depenetrate(centre);

    Vec3 side(displacement.x, 0, displacement.z);
    float rise = displacement.y;
    bool wasGrounded = body->motor.grounded;
    if (rise > 0)
        centre = Slide(centre, Vec3(0, rise, 0), Pass::Up);

    // Snapping down applies only when the last move ended on the ground and this one does not
    // rise, or a jump would be pulled straight back.
    float snap = wasGrounded && rise <= 0 ? stepHeight : 0.0f;
    float fall = std::max(0.0f, -rise);
    Vec3 beforeSide = centre;
    MotorResult beforeSideResult = result;
    float lifted = 0;
    if (snap > 0 && glm::length(side) > 1e-5f) {
        Hit up = Sweep(centre, Vec3(0, stepHeight + skin, 0));
        // Headroom limits the lift: a ceiling hit at 0.2 with a skin of 0.04 allows 0.16.
        lifted = up.hit ? std::clamp(up.distance - skin, 0.0f, stepHeight) : stepHeight;
        centre.y += lifted;
    }
    float foot = centre.y - lifted - halfSegment - radius;
    centre = Slide(centre, side, Pass::Side);
    // Adding the lift to the fall takes it back, unless a step now holds the capsule up.
    centre = Down(centre, fall + lifted, snap);
    if (lifted > 0 && (!result.grounded || groundPoint.y > foot + stepHeight + 0.01f)) {
        // Stepping up led to nothing we can stand on (a steep slope), or onto something higher
        // than a step (the rounded capsule creeping up a ledge's edge): walk without it.
        result = beforeSideResult;
        centre = Slide(beforeSide, side, Pass::Side);
        centre = Down(centre, fall, snap);
    }

    MotorState& m = body->motor;
    m.grounded = result.grounded;
    m.ground = result.grounded ? result.ground : BodyId{};
    if (result.grounded) {
        const Body& g = w.bodies[result.ground.index];
        m.groundSerial = g.serial;
        const btTransform& gt = g.object->getWorldTransform();
        btQuaternion q = gt.getRotation();
        m.groundPosition = FromBt(gt.getOrigin());
        m.groundRotation = Quat(q.w(), q.x(), q.y(), q.z());
    }

    Vec3 position = centre - Rotate(body->rotation, body->centre);
    result.movement = position - body->position;
    body->position = position;
    btTransform t = Upright(centre);
    btRigidBody* o = body->object.get();
    o->setWorldTransform(t);
    // Bullet derives a kinematic body's velocity from the gap between these two transforms.
    // Closing the gap after a jump too long for ordinary motion avoids a huge velocity.
    if (glm::length(centre - FromBt(o->getInterpolationWorldTransform().getOrigin())) >
        kTeleportSpeed * w.lastDt)
        o->setInterpolationWorldTransform(t);
    w.UpdateLeaf(self);
    return result;
}

} // namespace fs::physics
