#pragma once
// When the player goes down (dead, or the level's end screen is up) the weapon in hand sinks out
// of view and the weapon's HUD (ammunition and icon) goes with the status bar. On the weapon
// holder, beside its WeaponSwitch.

#include "engine/core/Component.h"

class WeaponLower : public fs::Component
{
public:
    /// The canvas that holds the weapons' pictures, and the one with the ammunition and icon.
    fs::Ref<fs::GameObject> view;
    fs::Ref<fs::GameObject> hud;
    /// Canvas units the weapon sinks, > 0, over `lowerTime` seconds of game time, > 0.
    float drop = 420;
    float lowerTime = 0.4f;

    /// Run-time: canvas units sunk so far.
    float lowered = 0;

    void Update() override;

    static void Describe(fs::TypeInfo<WeaponLower>& t);
};
