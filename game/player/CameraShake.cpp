#include "game/player/CameraShake.h"

#include "engine/core/Engine.h"
#include "game/settings/ViewOptions.h"

using namespace fs;

void CameraShake::Describe(TypeInfo<CameraShake>& t)
{
    t.Field("duration", &CameraShake::duration)
        .Field("curve", &CameraShake::curve)
        .Field("_offset", &CameraShake::_offset)
        .Operation("ShakeCamera", &CameraShake::ShakeCamera)
        .Operation("Shaking", &CameraShake::StartShaking);
}

void CameraShake::Start()
{
    _offset = Object().LocalPosition();
}

void CameraShake::ShakeCamera()
{
    StartShaking();
}

void CameraShake::StartShaking()
{
    StartRoutine(Shaking(), "Shaking");
}

Routine CameraShake::Shaking()
{
    float elapsed = 0;
    while (elapsed < duration) {
        elapsed += DeltaTime();
        float strength = curve.Evaluate(elapsed / duration);
        // With shaking turned off the camera stays put; the random point is still drawn so the
        // rest of the game's chance runs as it would.
        Vec3 jolt = Context().GetRandom().InsideUnitSphere();
        if (!ViewOptions::Current().cameraShake)
            strength = 0;
        Object().SetLocalPosition(_offset + jolt * strength);
        co_await NextFrame();
    }
    Object().SetLocalPosition(_offset);
}
