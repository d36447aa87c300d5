/*
 * Counts frames and unscaled seconds, then writes their ratio and starts both counts again.
 */
#include "game/ui/FrameRateCounter.h"

#include "engine/core/Engine.h"
#include "engine/ui/UI.h"

#include <algorithm>
#include <cmath>

using namespace fs;

void FrameRateCounter::Describe(TypeInfo<FrameRateCounter>& t)
{
    t.Field("label", &FrameRateCounter::label).Field("interval", &FrameRateCounter::interval);
}

void FrameRateCounter::Update()
{
    if (!label)
        label = Object().GetComponent<Text>();
    Text* text = label.Get();
    if (!text)
        return;
    frames_ += 1;
    counted_ += Context().GetTime().unscaledDeltaTime;
    const double every = std::clamp(static_cast<double>(interval), 0.1, 5.0);
    // An empty label gets its first reading without waiting out the interval. After that, 30
    // frames in 0.5 s read as 60 FPS.
    if (counted_ < every && !text->text.empty())
        return;
    if (counted_ > 0)
        text->text = std::to_string(static_cast<int>(std::lround(frames_ / counted_))) + " FPS";
    frames_ = 0;
    counted_ = 0;
}
