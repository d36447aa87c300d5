/*
 * Registers the camera's fields with their limits, takes its directions from its game object and
 * picks a scene's main camera. Enabling signs the camera up with RenderService and disabling
 * leaves again through link_.
 */
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/render/RenderComponents.h"
#include "engine/render/RenderService.h"

namespace fs {

void Camera::Describe(TypeInfo<Camera>& t)
{
    t.Field("fieldOfView", &Camera::fieldOfView)
        .Field("nearClipPlane", &Camera::nearClipPlane)
        .Field("farClipPlane", &Camera::farClipPlane)
        .Validate([](const Camera& c, ValidateContext& ctx) {
            // The tests are written as negated conditions so that NaN, which fails every
            // comparison, is reported too.
            if (!(c.fieldOfView >= 1 && c.fieldOfView <= 179))
                ctx.Error("Camera.fieldOfView", "must be 1 to 179 degrees");
            if (!(c.nearClipPlane > 0))
                ctx.Error("Camera.nearClipPlane", "must be larger than 0");
            if (!(c.farClipPlane > c.nearClipPlane))
                ctx.Error("Camera.farClipPlane", "must be larger than nearClipPlane");
        });
}

Vec3 Camera::Forward() const
{
    return Object().Forward();
}

Vec3 Camera::Right() const
{
    return Object().Right();
}

Vec3 Camera::Up() const
{
    return Object().Up();
}

// An enabled camera on the object tagged MainCamera wins. If there is none, the first enabled
// camera on an active object is taken, and the result is null when that fails too.
Camera* Camera::Main(const Scene& scene)
{
    if (GameObject* tagged = scene.FindWithTag("MainCamera"))
        for (Camera* c : tagged->GetComponents<Camera>())
            if (c->Enabled())
                return c;
    Camera* first = nullptr;
    scene.ForEachObject([&](GameObject& o) {
        // Returning ends only this callback, not the walk, so later objects are skipped by testing
        // first.
        if (first || !o.ActiveInHierarchy())
            return;
        for (Camera* c : o.GetComponents<Camera>())
            if (c->Enabled()) {
                first = c;
                return;
            }
    });
    return first;
}

void Camera::OnEnable()
{
    SignUp<RenderService>(*this);
}

void Camera::OnDisable()
{
    link_.Leave();
}

} // namespace fs
