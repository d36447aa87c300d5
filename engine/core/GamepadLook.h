#pragma once
/// How a gamepad's sticks become movement and look.
///
/// Both sticks have a round dead zone: it is measured on the length of the stick's vector, so a
/// diagonal push is not cut short on one axis. Past the zone the length is rescaled to start from
/// 0 at its edge and still reach 1 at full deflection, so motion starts smoothly instead of
/// jumping to the zone's size.
///
/// Look: degrees a second = lookSpeed x r^kLookCurve, r the rescaled deflection, in the stick's
/// direction (small pushes aim finely, full ones turn at lookSpeed). Held at or past
/// kTurnBoostFrom, the speed grows further, up to kTurnBoost times after kTurnBoostSeconds, for
/// turning round; it falls back at once when the stick eases off.

#include "engine/core/Math.h"

namespace fs {

/// The player's gamepad choices (the settings screen's "Gamepad" page).
struct GamepadOptions
{
    static constexpr float kMaxDeadZone = 0.5f;
    static constexpr float kMinLookSpeed = 30;
    static constexpr float kMaxLookSpeed = 720;

    float deadZone = 0.2f; ///< fraction of full deflection, 0..kMaxDeadZone, both sticks
    float lookSpeed = 180; ///< degrees a second at full deflection, kMinLookSpeed..kMaxLookSpeed
    bool invertY = false;  ///< pushing the right stick up looks down
    bool rumble = true;    ///< the pad in use rumbles on damage and on firing

    /// The same with each value brought into its range (NaN gives the default).
    GamepadOptions Clamped() const;
    friend bool operator==(const GamepadOptions&, const GamepadOptions&) = default;
};

/// A stick's value (each axis -1..1, up positive) after a round dead zone of `deadZone`
/// (0..GamepadOptions::kMaxDeadZone), rescaled to run from 0 at the zone's edge to length 1.
/// Never longer than 1; a non-finite stick gives 0.
Vec2 StickDeadZone(Vec2 stick, float deadZone);

/// The right stick's turn, frame by frame (it remembers how long the stick has been held far).
class GamepadLook
{
public:
    static constexpr float kLookCurve = 2;
    static constexpr float kTurnBoostFrom = 0.9f;    ///< rescaled deflection
    static constexpr float kTurnBoost = 1.75f;       ///< times lookSpeed, reached after...
    static constexpr float kTurnBoostSeconds = 0.5f; ///< ...this long held past kTurnBoostFrom

    /// Degrees to turn this frame (x right, y up; invertY applied) for `stick` after the dead
    /// zone, over `seconds` of real time (>= 0).
    Vec2 Step(Vec2 stick, float seconds, const GamepadOptions& options);
    void Reset() { heldFar_ = 0; }

private:
    float heldFar_ = 0; ///< seconds the stick has been at or past kTurnBoostFrom
};

} // namespace fs
