#pragma once
// Moves its object on a sine wave while the player moves, like a walking head: up and down
// around `midpoint`, or from side to side around 0.

#include "engine/core/Component.h"

class HeadBobbing : public fs::Component
{
public:
    float bobbingSpeed = 0.04f;
    float bobbingHeight = 0.06f;
    float midpoint = 0.75f;
    bool isHeadBobbing = true;
    float timer = 0;

    void Update() override;

    static void Describe(fs::TypeInfo<HeadBobbing>& t);
};
