#include "game/player/CameraShake.h"

#include "engine/core/Engine.h"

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
        Object().SetLocalPosition(_offset + Context().GetRandom().InsideUnitSphere() * strength);
        co_await NextFrame();
    }
    Object().SetLocalPosition(_offset);
}
