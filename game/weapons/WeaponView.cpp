#include "game/weapons/WeaponView.h"

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/ui/UI.h"
#include "engine/ui/UISystem.h"
#include "game/settings/ViewOptions.h"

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
        if (image && image->sprite && !ViewOptions::Current().MuzzleFlash())
            if (std::shared_ptr<Sprite> calm = Calm(*image->sprite))
                image->sprite = calm;
        if (image && rect && image->sprite) {
            // The weapon is part of the view, not of the interface: it keeps its size whatever
            // size the player gives the HUD and menus.
            const UISystem* ui = Context().Get<UISystem>();
            const float hudScale = ui ? ui->UiScale() : 1.0f;
            const float scale = hudScale != 1 ? pixelScale / hudScale : pixelScale;
            rect->sizeDelta = Vec2(image->sprite->rect.z, image->sprite->rect.w) * scale;
        }
        co_await NextFrame();
    }
}

std::shared_ptr<Sprite> WeaponView::Calm(const Sprite& frame)
{
    auto known = calm_.find(frame.path);
    if (known != calm_.end())
        return known->second;
    std::shared_ptr<Sprite> calm;
    const std::string& path = frame.path;
    const std::size_t dot = path.rfind(".png");
    if (dot != std::string::npos && dot + 4 == path.size() && path.find("_calm.png") == std::string::npos) {
        LoadErrors none; // most frames have no calm one
        calm = Context().Assets().Load<Sprite>(path.substr(0, dot) + "_calm.png", &none);
    }
    calm_[frame.path] = calm;
    return calm;
}
