#pragma once
// Removes its object once the animation it starts with has played, plus a delay.

#include "engine/core/Component.h"

class DeleteAfterAnimation : public fs::Component
{
public:
    /// Seconds after the animation's end.
    float delay = 0;

    void Start() override;

    static void Describe(fs::TypeInfo<DeleteAfterAnimation>& t);
};
