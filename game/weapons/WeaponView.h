#pragma once
// Keeps a weapon's on-screen picture at its art's own proportions: the rectangle takes the
// size of the sprite shown, `pixelScale` canvas units per pixel, so frames of different heights
// (the rifle's sight) are neither squashed nor stretched.

#include "engine/core/Component.h"

class WeaponView : public fs::Component
{
public:
    /// Canvas units per pixel of the art (the art is drawn for a view half the canvas's size).
    float pixelScale = 2;

    void OnEnable() override;
    fs::Routine FitToSprite();

    static void Describe(fs::TypeInfo<WeaponView>& t);
};
