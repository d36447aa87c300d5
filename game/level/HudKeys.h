#pragma once
// The HUD's keys box: one icon per coloured key, shown while the player holds that key. The icons
// differ in shape as well as colour, so every player can tell them apart.

#include "engine/core/Component.h"

class HudKeys : public fs::Component
{
public:
    fs::Ref<fs::GameObject> redKey;
    fs::Ref<fs::GameObject> blueKey;
    fs::Ref<fs::GameObject> yellowKey;
    fs::Ref<fs::GameObject> greenKey;

    void Update() override;

    static void Describe(fs::TypeInfo<HudKeys>& t);
};
