#include "engine/core/Math.h"

#include <algorithm>
#include <cmath>

namespace fs {

namespace {
float Wrap360(float degrees)
{
    float d = std::fmod(degrees, 360.0f);
    if (d < 0)
        d += 360.0f;
    if (d >= 360.0f)
        d = 0;
    return d;
}
} // namespace

Vec3 ToEuler(Quat q)
{
    // q = yaw(y) * pitch(x) * roll(z). Read the angles back from the rotated axes.
    Vec3 f = q * kForward;
    Vec3 u = q * kUp;
    float pitch = Asin(glm::clamp(-f.y, -1.0f, 1.0f));
    float yaw, roll;
    if (std::abs(f.y) < 0.99999f) {
        yaw = Atan2(f.x, f.z);
        // Roll: angle of the up axis about forward, measured against the un-rolled up.
        Quat noRoll = RadiansAxis(yaw, kUp) * RadiansAxis(pitch, kRight);
        Vec3 u0 = noRoll * kUp;
        Vec3 r0 = noRoll * kRight;
        roll = Atan2(-glm::dot(u, r0), glm::dot(u, u0));
    } else {
        // Looking straight up or down: fold roll into yaw.
        Vec3 r = q * kRight;
        yaw = Atan2(-r.z, r.x);
        roll = 0;
    }
    return {Wrap360(pitch * kRadToDeg), Wrap360(yaw * kRadToDeg), Wrap360(roll * kRadToDeg)};
}

Quat LookRotation(Vec3 forward, Vec3 up)
{
    float len = glm::length(forward);
    if (len < 1e-12f)
        return Identity();
    Vec3 z = forward / len;
    Vec3 x = glm::cross(up, z);
    float xl = glm::length(x);
    if (xl < 1e-6f) {
        // Forward is parallel to up: use another up so the result stays well defined.
        Vec3 alt = std::abs(z.z) < 0.9f ? kForward : kRight;
        x = glm::cross(alt, z);
        xl = glm::length(x);
    }
    x /= xl;
    Vec3 y = glm::cross(z, x);
    glm::mat3 m(x, y, z);
    return glm::normalize(glm::quat_cast(m));
}

Quat FromToRotation(Vec3 from, Vec3 to)
{
    from = glm::normalize(from);
    to = glm::normalize(to);
    float d = glm::dot(from, to);
    if (d >= 1.0f - 1e-6f)
        return Identity();
    if (d <= -1.0f + 1e-6f) {
        Vec3 axis = glm::cross(kRight, from);
        if (glm::length(axis) < 1e-6f)
            axis = glm::cross(kUp, from);
        return RadiansAxis(kPi, glm::normalize(axis));
    }
    Vec3 c = glm::cross(from, to);
    Quat q(1.0f + d, c.x, c.y, c.z);
    return glm::normalize(q);
}

Vec3 SmoothDamp(Vec3 current, Vec3 target, Vec3& velocity, float smoothTime, float maxSpeed, float deltaTime)
{
    smoothTime = std::max(0.0001f, smoothTime);
    float omega = 2.0f / smoothTime;
    float x = omega * deltaTime;
    float exp = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
    Vec3 change = current - target;
    Vec3 originalTo = target;

    float maxChange = maxSpeed * smoothTime;
    float len = glm::length(change);
    if (len > maxChange && len > 0)
        change *= maxChange / len;
    target = current - change;

    Vec3 temp = (velocity + omega * change) * deltaTime;
    velocity = (velocity - omega * temp) * exp;
    Vec3 output = target + (change + temp) * exp;

    // Never pass the target: if this step would cross it, stop on it.
    if (glm::dot(originalTo - current, output - originalTo) > 0) {
        output = originalTo;
        velocity = deltaTime > 0 ? (output - originalTo) / deltaTime : Vec3(0);
    }
    return output;
}

float SmoothDamp(float current, float target, float& velocity, float smoothTime, float maxSpeed,
                 float deltaTime)
{
    Vec3 v(velocity, 0, 0);
    Vec3 r = SmoothDamp(Vec3(current, 0, 0), Vec3(target, 0, 0), v, smoothTime, maxSpeed, deltaTime);
    velocity = v.x;
    return r.x;
}

} // namespace fs
