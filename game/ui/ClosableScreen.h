#pragma once
// A screen opened over a menu (the settings): Escape (a gamepad's Start) closes it as its Back
// button does, and when what holds it goes (the pause screen, as the game resumes) it closes
// too, so it is not still open when that comes back.

#include "engine/core/Component.h"

class ClosableScreen : public fs::Component
{
public:
    void Update() override;
    void OnDisable() override;

    static void Describe(fs::TypeInfo<ClosableScreen>& t);
};
