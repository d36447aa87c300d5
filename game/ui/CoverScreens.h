#pragma once
// A screen that opens over others (the pause screen over the death screen) hides them while it
// is up, so their titles and buttons never show through it, and brings back the ones it hid when
// it goes.

#include "engine/core/Component.h"

#include <vector>

class CoverScreens : public fs::Component
{
public:
    std::vector<fs::Ref<fs::GameObject>> covers;
    /// Also hides every other child of this object's parent (a settings screen placed among a
    /// menu's buttons hides the buttons, whichever menu it is placed in).
    fs::Ref<fs::GameObject> coverSiblingsOf;

    void OnEnable() override;
    void OnDisable() override;

    static void Describe(fs::TypeInfo<CoverScreens>& t);

private:
    std::vector<fs::Ref<fs::GameObject>> hidden_;
};
