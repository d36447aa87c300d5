#pragma once
// Shakes the camera around its resting place for `duration` seconds, as strong as `curve` says
// at each moment of the shake.

#include "engine/core/Component.h"
#include "engine/core/Curve.h"

class CameraShake : public fs::Component
{
public:
    float duration = 1;
    fs::Curve curve;
    fs::Vec3 _offset{0};

    void Start() override;
    void ShakeCamera();
    fs::Routine Shaking();
    /// Starts the Shaking routine on this component (what explosions call).
    void StartShaking();

    static void Describe(fs::TypeInfo<CameraShake>& t);
};
