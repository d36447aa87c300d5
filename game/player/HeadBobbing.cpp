/*
 * Reads the movement axes each tick and writes one coordinate of the object's local position: y
 * around midpoint or x around 0, as isHeadBobbing selects. The timer holds the phase of the wave
 * and restarts at 0 when the input stops.
 */
#include "game/player/HeadBobbing.h"

#include "engine/core/Engine.h"
#include "game/settings/ViewOptions.h"

#include <algorithm>
#include <cmath>

using namespace fs;

void HeadBobbing::Describe(TypeInfo<HeadBobbing>& t)
{
    t.Field("bobbingSpeed", &HeadBobbing::bobbingSpeed)
        .Field("bobbingHeight", &HeadBobbing::bobbingHeight)
        .Field("midpoint", &HeadBobbing::midpoint)
        .Field("isHeadBobbing", &HeadBobbing::isHeadBobbing)
        .Field("timer", &HeadBobbing::timer);
}

// The wave advances per frame tick, not per second, and runs while the game is paused too.
void HeadBobbing::Update()
{
    const Input& input = Context().GetInput();
    float h = input.GetAxis("Horizontal");
    float v = input.GetAxis("Vertical");
    Vec3 p = Object().LocalPosition();
    float wave = 0;
    if (h != 0 || v != 0) {
        // Sampled before the timer advances, so the first moving tick gives sine 0 and the rest
        // position.
        wave = Sin(timer);
        timer += bobbingSpeed;
        // Wraps by one full turn, 2 pi, so the wave continues without a jump.
        if (timer > 6.2831855f)
            timer -= 6.2831855f;
    } else {
        timer = 0;
    }
    if (wave != 0) {
        // Capped at 1, so diagonal input bobs no higher than straight.
        float amount = std::min(std::abs(h) + std::abs(v), 1.0f) * wave * bobbingHeight *
                       ViewOptions::Current().BobScale();
        if (isHeadBobbing)
            p.y = midpoint + amount;
        else
            p.x = amount;
    } else if (isHeadBobbing) {
        p.y = midpoint;
    } else {
        p.x = 0;
    }
    Object().SetLocalPosition(p);
}
