#pragma once
// A small frame-rate counter for the corner of the screen ("60 FPS"), shown while the player's
// view options ask for it: frames counted over each half second of real time, so it reads the
// same paused or not.

#include "engine/core/Component.h"

namespace fs {
class Text;
}

class FrameRateCounter : public fs::Component
{
public:
    /// None: the label on this object.
    fs::Ref<fs::Text> label;
    /// Real seconds between readings, 0.1..5.
    float interval = 0.5f;

    void Update() override;

    static void Describe(fs::TypeInfo<FrameRateCounter>& t);

private:
    int frames_ = 0;
    double counted_ = 0;
};
