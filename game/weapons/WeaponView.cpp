#include "game/weapons/WeaponView.h"

#include "engine/core/GameObject.h"
#include "engine/ui/UI.h"

using namespace fs;

void WeaponView::Describe(TypeInfo<WeaponView>& t)
{
    t.Field("pixelScale", &WeaponView::pixelScale).Validate([](const WeaponView& v, ValidateContext& ctx) {
        if (!v.Object().GetComponent<Image>() || !v.Object().GetComponent<RectTransform>())
            ctx.Error("WeaponView", "needs an Image and a RectTransform on its object");
    });
}

void WeaponView::OnEnable()
{
    StopRoutines("FitToSprite");
    StartRoutine(FitToSprite(), "FitToSprite");
}

// Routines resume after the animators have chosen the frame, and before the frame is drawn.
Routine WeaponView::FitToSprite()
{
    for (;;) {
        auto* image = Object().GetComponent<Image>();
        auto* rect = Object().GetComponent<RectTransform>();
        if (image && rect && image->sprite)
            rect->sizeDelta = Vec2(image->sprite->rect.z, image->sprite->rect.w) * pixelScale;
        co_await NextFrame();
    }
}
