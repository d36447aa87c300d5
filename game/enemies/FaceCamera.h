#pragma once
// Keeps a flat sprite square to the camera's horizontal viewing direction: each frame the object
// turns about the vertical axis so that it faces the way the main camera looks.

#include "engine/core/Component.h"
#include "engine/core/Math.h"

class FaceCamera : public fs::Component
{
public:
    /// The main camera's forward direction with its vertical part removed (not normalised), as
    /// computed on the last frame tick.
    fs::Vec3 cameraDirection{0};

    void Update() override;

    static void Describe(fs::TypeInfo<FaceCamera>& t);
};
