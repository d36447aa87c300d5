/*
 * Turns raw stick values into degrees to turn in one frame. StickDeadZone comes first and keeps no
 * state; Step takes its result and remembers only how long the stick has been held far.
 */
#include "engine/core/GamepadLook.h"

#include <algorithm>
#include <cmath>

namespace fs {

namespace {
float Within(float v, float lo, float hi, float fallback)
{
    // NaN needs its own case: std::clamp would hand it back unchanged.
    return std::isnan(v) ? fallback : std::clamp(v, lo, hi);
}
} // namespace

GamepadOptions GamepadOptions::Clamped() const
{
    const GamepadOptions defaults;
    GamepadOptions o = *this;
    o.deadZone = Within(deadZone, 0, kMaxDeadZone, defaults.deadZone);
    o.lookSpeed = Within(lookSpeed, kMinLookSpeed, kMaxLookSpeed, defaults.lookSpeed);
    return o;
}

Vec2 StickDeadZone(Vec2 stick, float deadZone)
{
    if (!std::isfinite(stick.x) || !std::isfinite(stick.y))
        return Vec2(0);
    const float zone = Within(deadZone, 0, GamepadOptions::kMaxDeadZone, GamepadOptions{}.deadZone);
    const float length = glm::length(stick);
    if (!(length > zone))
        return Vec2(0);
    // With a zone of 0.2, a length of 0.6 gives (0.6 - 0.2) / 0.8 = 0.5.
    const float scaled = std::min(1.0f, (length - zone) / (1 - zone));
    return stick * (scaled / length);
}

Vec2 GamepadLook::Step(Vec2 stick, float seconds, const GamepadOptions& options)
{
    const float r = std::min(1.0f, glm::length(stick));
    if (!(r > 0) || !std::isfinite(r)) {
        heldFar_ = 0;
        return Vec2(0);
    }
    const float dt = std::isfinite(seconds) ? std::max(0.0f, seconds) : 0.0f;
    // The boost counts the time held before this frame, so a quick flick turns at lookSpeed.
    float boost = 1;
    if (r >= kTurnBoostFrom) {
        // After 0.25 s held, the boost is 1 + 0.75 * 0.5 = 1.375.
        boost += (kTurnBoost - 1) * std::min(1.0f, heldFar_ / kTurnBoostSeconds);
        heldFar_ += dt;
    } else {
        heldFar_ = 0;
    }
    const GamepadOptions o = options.Clamped();
    // At lookSpeed 180, r = 0.5 turns 180 * 0.25 = 45 degrees a second.
    const float degrees = o.lookSpeed * std::pow(r, kLookCurve) * boost * dt;
    Vec2 turn = stick / r * degrees;
    if (o.invertY)
        turn.y = -turn.y;
    return turn;
}

} // namespace fs
