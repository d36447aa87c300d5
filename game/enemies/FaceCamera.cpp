#include "game/enemies/FaceCamera.h"

#include "engine/core/Engine.h"

#include <cmath>

using namespace fs;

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
    const Quat facing = LookRotation(cameraDirection, kUp);
    // Turned only when it has to: a turn counts as a move for the systems that follow objects.
    if (std::abs(glm::dot(Object().Rotation(), facing)) < 0.99999994f)
        Object().SetRotation(facing);
}
