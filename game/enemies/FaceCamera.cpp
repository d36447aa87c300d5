#include "game/enemies/FaceCamera.h"

#include "engine/core/Engine.h"

#include <cmath>

#include <cstring>

using namespace fs;

namespace {

// Every sprite turns to the same camera direction in a frame: the turn is worked out once for
// each direction met (bit for bit, so the answer is exactly what the sum itself would give).
Quat FacingFor(Vec3 direction)
{
    static bool known = false;
    static Vec3 lastDirection{0};
    static Quat lastFacing{1, 0, 0, 0};
    if (!known || std::memcmp(&direction, &lastDirection, sizeof direction) != 0) {
        lastFacing = LookRotation(direction, kUp);
        lastDirection = direction;
        known = true;
    }
    return lastFacing;
}

} // namespace

void FaceCamera::Describe(TypeInfo<FaceCamera>& t)
{
    t.Field("cameraDirection", &FaceCamera::cameraDirection);
}

void FaceCamera::Update()
{
    GameObject* camera = GetScene().FindWithTag("MainCamera");
    if (!camera)
        return;
    cameraDirection = camera->Forward();
    cameraDirection.y = 0;
    // A camera looking straight up or down gives no direction: the sprite keeps its last turn.
    if (glm::dot(cameraDirection, cameraDirection) < 1e-12f)
        return;
    const Quat facing = FacingFor(cameraDirection);
    // Turned only when it has to: a turn counts as a move for the systems that follow objects.
    if (std::abs(glm::dot(Object().Rotation(), facing)) < 0.99999994f)
        Object().SetRotation(facing);
}
