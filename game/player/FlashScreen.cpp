/*
 * Shows a picture over the screen and fades it out. The four public triggers pass their picture,
 * colour and kind number to Flash, which writes them to the Image and records the kind in
 * screenNumber. Update then uses that number to choose the colour and rate of the fade. The
 * Image's own alpha is the only record of how far the fade has come.
 */
#include "game/player/FlashScreen.h"

#include "engine/core/GameObject.h"
#include "engine/ui/UI.h"
#include "game/settings/ViewOptions.h"

#include <algorithm>

using namespace fs;

void FlashScreen::Describe(TypeInfo<FlashScreen>& t)
{
    t.Field("overlayDamage", &FlashScreen::overlayDamage)
        .Field("colorDamage", &FlashScreen::colorDamage)
        .Field("durationDamage", &FlashScreen::durationDamage)
        .Field("overlayHealth", &FlashScreen::overlayHealth)
        .Field("colorHealth", &FlashScreen::colorHealth)
        .Field("durationHealth", &FlashScreen::durationHealth)
        .Field("overlayArmor", &FlashScreen::overlayArmor)
        .Field("colorArmor", &FlashScreen::colorArmor)
        .Field("durationArmor", &FlashScreen::durationArmor)
        .Field("overlayAmmo", &FlashScreen::overlayAmmo)
        .Field("colorAmmo", &FlashScreen::colorAmmo)
        .Field("durationAmmo", &FlashScreen::durationAmmo)
        .Field("flashScreen", &FlashScreen::flashScreen)
        .Field("screenNumber", &FlashScreen::screenNumber)
        .Operation("TookDamage", &FlashScreen::TookDamage)
        .Operation("HealthBonus", &FlashScreen::HealthBonus)
        .Operation("ArmorBonus", &FlashScreen::ArmorBonus)
        .Operation("AmmoBonus", &FlashScreen::AmmoBonus)
        .Validate([](const FlashScreen& f, ValidateContext& ctx) {
            if (!f.Object().GetComponent<Image>())
                ctx.Error("FlashScreen", "needs an Image on the same object (the overlay)");
        });
}

void FlashScreen::Start()
{
    flashScreen = Object().GetComponent<Image>();
}

void FlashScreen::Flash(const std::shared_ptr<Sprite>& picture, Color color, int kind)
{
    // A new flash replaces the one fading, at once and at full starting opacity.
    if (!flashScreen)
        flashScreen = Object().GetComponent<Image>();
    // The player's flash strength scales the starting opacity; at 0 nothing shows and the
    // fade has nothing to do.
    const float strength = ViewOptions::Current().flashStrength;
    // An alpha of 0.8 at strength 0.5 starts at 0.4. Strengths of 1 or more leave the authored
    // alpha, and negative ones count as 0.
    if (strength < 1)
        color.a *= std::max(strength, 0.0f);
    if (Image* image = flashScreen.Get()) {
        image->sprite = picture;
        image->color = color;
    }
    // Must match the case numbers in Update, which take the fade's colour and rate from it.
    screenNumber = kind;
}

void FlashScreen::TookDamage()
{
    Flash(overlayDamage, colorDamage, 0);
}
void FlashScreen::HealthBonus()
{
    Flash(overlayHealth, colorHealth, 1);
}
void FlashScreen::ArmorBonus()
{
    Flash(overlayArmor, colorArmor, 2);
}
void FlashScreen::AmmoBonus()
{
    Flash(overlayAmmo, colorAmmo, 3);
}

// An exponential fade in scaled game time: each tick the opacity shrinks by 1 - rate x frame time.
void FlashScreen::Update()
{
    Image* image = flashScreen.Get();
    if (!image)
        return;
    Color c = image->color;
    // Fully transparent means no flash is running.
    if (!(c.a > 0))
        return;
    Color k;
    float rate;
    switch (screenNumber) {
    case 0:
        k = colorDamage;
        // The duration fields act as rates per second, not lengths of time: a larger value fades
        // faster, and 0 leaves the flash standing.
        rate = durationDamage;
        break;
    case 1:
        k = colorHealth;
        rate = durationHealth;
        break;
    case 2:
        k = colorArmor;
        rate = durationArmor;
        break;
    case 3:
        k = colorAmmo;
        rate = durationAmmo;
        break;
    default:
        return;
    }
    // Same red, green and blue as the flash, so only the opacity moves.
    Color target{k.r, k.g, k.b, 0};
    // A rate of 5 over a 0.02 s frame gives 0.1, taking an opacity of 0.5 to 0.45. The cap at 1
    // keeps a long frame from pushing the opacity below zero.
    float t = std::clamp(rate * DeltaTime(), 0.0f, 1.0f);
    image->color = c + (target - c) * t;
}
