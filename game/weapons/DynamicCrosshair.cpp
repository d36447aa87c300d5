/*
 * Places and tints the four crosshair bars. Start finds the bars and records their rest distance
 * and authored colours; each Update then applies the view options, places the bars by the shared
 * spread and shrinks it. Other code widens the crosshair by adding to that static value, as the
 * weapons do when they fire.
 */
#include "game/weapons/DynamicCrosshair.h"

#include "engine/core/GameObject.h"
#include "engine/ui/UI.h"
#include "game/settings/ViewOptions.h"

using namespace fs;

// One value for the whole run: it carries over from one level to the next.
float DynamicCrosshair::spread = 0;

void DynamicCrosshair::Describe(TypeInfo<DynamicCrosshair>& t)
{
    t.Field("reducedGradually", &DynamicCrosshair::reducedGradually)
        .Field("maxSpread", &DynamicCrosshair::maxSpread)
        .Field("crosshair", &DynamicCrosshair::crosshair)
        .Field("topPart", &DynamicCrosshair::topPart)
        .Field("bottomPart", &DynamicCrosshair::bottomPart)
        .Field("leftPart", &DynamicCrosshair::leftPart)
        .Field("rightPart", &DynamicCrosshair::rightPart)
        .Field("initialPosition", &DynamicCrosshair::initialPosition)
        .Static("spread", &DynamicCrosshair::spread)
        .Validate([](const DynamicCrosshair& c, ValidateContext& ctx) {
            GameObject* x = c.crosshair.Get();
            if (!x) {
                ctx.Error("DynamicCrosshair.crosshair", "needs the crosshair object");
                return;
            }
            // The same four names are looked up in Start, so renaming a child means changing both
            // places.
            for (const char* bar : {"TopPart", "BottomPart", "LeftPart", "RightPart"})
                if (!x->FindChild(bar))
                    ctx.Error("DynamicCrosshair.crosshair",
                              "\"" + x->Path() + "\" has no child named \"" + bar + "\"");
        });
}

void DynamicCrosshair::Start()
{
    // The crosshair object and its TopPart are used without a null check here, and Update needs
    // all four bars once the spread is above 0; Validate reports whichever is absent.
    GameObject* x = crosshair.Get();
    topPart = x->FindChild("TopPart");
    bottomPart = x->FindChild("BottomPart");
    leftPart = x->FindChild("LeftPart");
    rightPart = x->FindChild("RightPart");
    // The top bar's height serves as the rest distance for all four bars.
    initialPosition = topPart->LocalPosition().y;
    GameObject* bars[] = {topPart.Get(), bottomPart.Get(), leftPart.Get(), rightPart.Get()};
    // Must run before ApplyLook, which overwrites the image colours; otherwise a tint would be
    // kept as the authored colour.
    for (std::size_t i = 0; i < drawnColors_.size(); ++i)
        if (Image* image = bars[i] ? bars[i]->GetComponent<Image>() : nullptr)
            drawnColors_[i] = image->color;
    ApplyLook();
}

void DynamicCrosshair::ApplyLook()
{
    const ViewOptions& options = ViewOptions::Current();
    GameObject* x = crosshair.Get();
    if (x && x->ActiveSelf() != options.crosshair)
        x->SetActive(options.crosshair);
    const auto colors = ViewOptions::CrosshairColors();
    // Choice 0, a negative one or one past the end of the list gives each bar its authored colour
    // back.
    const int choice = options.crosshairColor;
    GameObject* bars[] = {topPart.Get(), bottomPart.Get(), leftPart.Get(), rightPart.Get()};
    for (std::size_t i = 0; i < drawnColors_.size(); ++i)
        if (Image* image = bars[i] ? bars[i]->GetComponent<Image>() : nullptr)
            image->color = choice > 0 && choice < static_cast<int>(colors.size())
                               ? colors[static_cast<std::size_t>(choice)].color
                               : drawnColors_[i];
}

void DynamicCrosshair::Update()
{
    ApplyLook();
    if (spread > 0) {
        // With a rest distance of 20 and a spread of 30, the bars stand 50 from the centre; at 30
        // per second, a 0.1 second frame then leaves a spread of 27.
        float d = initialPosition + spread;
        topPart->SetLocalPosition({0, d, 0});
        bottomPart->SetLocalPosition({0, -d, 0});
        leftPart->SetLocalPosition({-d, 0, 0});
        rightPart->SetLocalPosition({d, 0, 0});
        spread -= reducedGradually * DeltaTime();
    }
    // Capped after the bars are placed: a spread above the cap shows for one frame.
    if (spread > maxSpread)
        spread = maxSpread;
}
