#pragma once
// The four-bar crosshair: the bars stand out from the centre by the shared spread, which shots
// and the player's motion widen and which shrinks back over time.

#include "engine/core/Color.h"
#include "engine/core/Component.h"

#include <array>

class DynamicCrosshair : public fs::Component
{
public:
    static float spread;
    static constexpr int JUMP_SPREAD = 50;
    static constexpr int WALK_SPREAD = 10;
    static constexpr int RUN_SPREAD = 25;

    float reducedGradually = 30;
    float maxSpread = 180;
    fs::Ref<fs::GameObject> crosshair;
    fs::Ref<fs::GameObject> topPart;
    fs::Ref<fs::GameObject> bottomPart;
    fs::Ref<fs::GameObject> leftPart;
    fs::Ref<fs::GameObject> rightPart;
    float initialPosition = 0;

    void Start() override;
    void Update() override;

    static void Describe(fs::TypeInfo<DynamicCrosshair>& t);

private:
    /// Shows or hides the crosshair and tints its bars as the player's view options say.
    void ApplyLook();
    /// The bars' own colours, kept for the "as drawn" choice.
    std::array<fs::Color, 4> drawnColors_{};
};
