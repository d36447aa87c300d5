// Distance fading and stereo panning, kept apart from the device so they can be checked alone.

#include "engine/audio/Audio.h"

#include <algorithm>
#include <cmath>

namespace fs {

namespace {
// Metres. It also bounds the length StereoPan divides by: a source closer than this has no usable
// direction and stays centred.
constexpr float kMinUsefulDistance = 1e-3f;
} // namespace

float DistanceGain(float distance, const AudioFalloff& falloff)
{
    const float minDistance = std::isfinite(falloff.minDistance) && falloff.minDistance > kMinUsefulDistance
                                  ? falloff.minDistance
                                  : kMinUsefulDistance;
    // An end that is not finite or not beyond the start becomes twice the start: min 5 with max 3
    // fades out at 10. The divisions below rely on max being above min.
    const float maxDistance = std::isfinite(falloff.maxDistance) && falloff.maxDistance > minDistance
                                  ? falloff.maxDistance
                                  : minDistance * 2;
    // NaN fails both range tests below and would come out as the gain.
    if (std::isnan(distance))
        return 0;
    if (distance <= minDistance)
        return 1;
    if (distance >= maxDistance)
        return 0;
    if (falloff.rolloff == AudioRolloff::Linear)
        return 1 - (distance - minDistance) / (maxDistance - minDistance);
    // minDistance / distance, shifted and stretched so that it reaches exactly 0 at maxDistance
    // instead of jumping to silence there.
    const float floor = minDistance / maxDistance;
    // With min 1 and max 30, floor is 0.033; at 2 m this gives (0.5 - 0.033) / 0.967, about 0.48.
    return std::clamp((minDistance / distance - floor) / (1 - floor), 0.0f, 1.0f);
}

float StereoPan(Vec3 listenerPosition, Quat listenerRotation, Vec3 source)
{
    const Vec3 toSource = source - listenerPosition;
    const float length = glm::length(toSource);
    if (!std::isfinite(length) || length < kMinUsefulDistance)
        return 0;
    const float rotationLength = glm::length(listenerRotation);
    const Quat rotation =
        rotationLength > 0 && std::isfinite(rotationLength) ? listenerRotation / rotationLength : Identity();
    const Vec3 right = Rotate(rotation, kRight);
    // A source 45 degrees to the right on the level gives 0.71. The clamp takes off rounding past
    // 1.
    return std::clamp(glm::dot(toSource / length, right), -1.0f, 1.0f);
}

StereoGains PanGains(float pan)
{
    const float p = std::isfinite(pan) ? std::clamp(pan, -1.0f, 1.0f) : 0.0f;
    // Maps -1..1 onto 0..90 degrees. At pan 0.5 the angle is 67.5 degrees: left is 1.41 * 0.38 =
    // 0.54, right would be 1.31 and is clamped to 1, so the nearer side stays full.
    const float angle = (p + 1) * kPi / 4;
    const float boost = std::sqrt(2.0f);
    return StereoGains{std::clamp(boost * Cos(angle), 0.0f, 1.0f),
                       std::clamp(boost * Sin(angle), 0.0f, 1.0f)};
}

SpatialMix ComputeSpatialMix(Vec3 listenerPosition, Quat listenerRotation, Vec3 source,
                             const AudioFalloff& falloff)
{
    SpatialMix mix;
    mix.gain = DistanceGain(Distance(listenerPosition, source), falloff);
    mix.pan = StereoPan(listenerPosition, listenerRotation, source);
    mix.stereo = PanGains(mix.pan);
    return mix;
}

} // namespace fs
