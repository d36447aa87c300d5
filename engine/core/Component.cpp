/*
 * Links a component to its owner: the engine context and the frame time come through the object,
 * while routines and enable changes are passed on to the object's scene. Starting a routine needs
 * a scene; the stop calls do nothing without one.
 */
#include "engine/core/Component.h"

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"

#include <cassert>

namespace fs {

Engine& Component::Context() const
{
    return object_->Context();
}

Scene& Component::GetScene() const
{
    assert(object_->GetScene() && "this component is not in a scene (a template?)");
    return *object_->GetScene();
}

void Component::SetEnabled(bool enabled)
{
    if (enabled_ == enabled)
        return;
    // The flag is stored before the scene is told, so Enabled() already gives the new value during
    // that call. Outside a scene only the flag changes.
    enabled_ = enabled;
    if (object_ && object_->GetScene())
        object_->GetScene()->OnComponentEnabledChanged(this);
}

bool Component::IsActiveAndEnabled() const
{
    return enabled_ && object_ && object_->ActiveInHierarchy() && !IsDestroyed();
}

RoutineHandle Component::StartRoutine(Routine routine, std::string_view name)
{
    return GetScene().StartRoutine(*this, std::move(routine), name);
}

void Component::StopRoutine(RoutineHandle handle)
{
    if (object_->GetScene())
        object_->GetScene()->StopRoutine(*this, handle);
}

void Component::StopRoutines(std::string_view name)
{
    if (object_->GetScene())
        object_->GetScene()->StopRoutines(*this, name);
}

void Component::StopAllRoutines()
{
    if (object_->GetScene())
        object_->GetScene()->StopAllRoutines(*this);
}

float Component::DeltaTime() const
{
    return Context().GetTime().deltaTime;
}

} // namespace fs
