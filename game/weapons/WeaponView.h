#pragma once
// Keeps a weapon's on-screen picture at its art's own proportions: the rectangle takes the
// size of the sprite shown, `pixelScale` canvas units per pixel, so frames of different heights
// (the rifle's sight) are neither squashed nor stretched. Players who turn screen flashes down
// see the weapon fire without its muzzle flash: a frame "<name>.png" with a "<name>_calm.png"
// beside it is drawn as that one.

#include "engine/core/Assets.h"
#include "engine/core/Component.h"

#include <map>
#include <memory>
#include <string>

class WeaponView : public fs::Component
{
public:
    /// Canvas units per pixel of the art (the art is drawn for a view half the canvas's size).
    float pixelScale = 2;

    void OnEnable() override;
    fs::Routine FitToSprite();

    static void Describe(fs::TypeInfo<WeaponView>& t);

private:
    /// The frame without its muzzle flash, or null when the art has none.
    std::shared_ptr<fs::Sprite> Calm(const fs::Sprite& frame);
    std::map<std::string, std::shared_ptr<fs::Sprite>> calm_;
};
