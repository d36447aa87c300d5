#include "game/enemies/DeleteAfterAnimation.h"

#include "engine/core/Engine.h"
#include "engine/render/RenderComponents.h"

using namespace fs;

void DeleteAfterAnimation::Describe(TypeInfo<DeleteAfterAnimation>& t)
{
    t.Field("delay", &DeleteAfterAnimation::delay);
}

// Without an animator the animation lasts no time and only the delay counts.
void DeleteAfterAnimation::Start()
{
    const Animator* animator = GetComponent<Animator>();
    const float length = animator ? animator->CurrentStateLength() : 0;
    GetScene().Destroy(&Object(), static_cast<double>(length + delay));
}
