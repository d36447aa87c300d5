#pragma once
/// Vectors, quaternions and the world's conventions.
///
/// Units are metres; x is right, y is up, z is forward. The frame is left-handed:
/// right = up x forward, so the ordinary cross product gives cross(up, forward) = right.
/// Rotations are unit quaternions. Euler angles are degrees, applied roll (z), then pitch (x),
/// then yaw (y). A positive pitch tilts the forward axis down; a positive yaw turns it right.

#include "engine/core/Trig.h"
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <limits>

namespace fs {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Vec4 = glm::vec4;
using Quat = glm::quat;
using Mat4 = glm::mat4;

inline constexpr float kPi = 3.14159265358979323846f;
inline constexpr float kDegToRad = kPi / 180.0f;
inline constexpr float kRadToDeg = 180.0f / kPi;

inline constexpr Vec3 kRight{1, 0, 0};
inline constexpr Vec3 kUp{0, 1, 0};
inline constexpr Vec3 kForward{0, 0, 1};

inline Quat Identity()
{
    return Quat(1, 0, 0, 0);
}

/// Rotation of `radians` about `axis` (unit length), with the game's own sine and cosine so that
/// every build turns by the same bits.
inline Quat RadiansAxis(float radians, Vec3 axis)
{
    const float half = radians * 0.5f;
    return Quat(Cos(half), axis * Sin(half));
}

/// Rotation of `degrees` about `axis` (unit length).
inline Quat AngleAxis(float degrees, Vec3 axis)
{
    return RadiansAxis(degrees * kDegToRad, axis);
}

/// Euler angles in degrees (x = pitch, y = yaw, z = roll), applied roll, pitch, yaw.
inline Quat FromEuler(Vec3 degrees)
{
    return AngleAxis(degrees.y, kUp) * AngleAxis(degrees.x, kRight) * AngleAxis(degrees.z, kForward);
}

/// The inverse of FromEuler; each angle in [0, 360).
Vec3 ToEuler(Quat q);

/// The rotation whose forward axis is `forward` and whose up axis lies as close to `up` as it can.
/// A zero `forward` gives the identity; `forward` parallel to `up` picks a stable perpendicular up.
Quat LookRotation(Vec3 forward, Vec3 up = kUp);

/// The shortest rotation taking unit vector `from` onto unit vector `to`.
Quat FromToRotation(Vec3 from, Vec3 to);

inline Vec3 Rotate(Quat q, Vec3 v)
{
    return q * v;
}

/// One step of critically damped smoothing from `current` toward `target`.
/// `velocity` is carried from call to call (units per second); `smoothTime` (seconds, clamped to
/// at least 0.0001) is roughly the time to reach the target; `maxSpeed` limits the change
/// (infinity for none); `deltaTime` is the step in seconds. The result never passes the target.
Vec3 SmoothDamp(Vec3 current, Vec3 target, Vec3& velocity, float smoothTime, float maxSpeed, float deltaTime);
float SmoothDamp(float current, float target, float& velocity, float smoothTime, float maxSpeed,
                 float deltaTime);

inline constexpr float kInfinity = std::numeric_limits<float>::infinity();

/// Straight-line distance in metres.
inline float Distance(Vec3 a, Vec3 b)
{
    return glm::length(a - b);
}

} // namespace fs
