/*
 * Sets up the fixture once in Start, then moves the light's intensity frame by frame in Wave mode.
 * ApplyLight, shared by Start and OnValidate, copies the authored values onto the light. Update
 * works directly on the light's current intensity, with _endWave carrying the direction between
 * frames.
 */
#include "game/level/LightSourceSetup.h"

#include "engine/core/Contexts.h"
#include "engine/core/GameObject.h"
#include "engine/render/RenderComponents.h"

using namespace fs;

void LightSourceSetup::Describe(TypeInfo<LightSourceSetup>& t)
{
    t.Field("lightSource", &LightSourceSetup::lightSource)
        .Field("spriteRenderer", &LightSourceSetup::spriteRenderer)
        .Field("lightMode", &LightSourceSetup::lightMode)
        .Field("EmissionTexture", &LightSourceSetup::EmissionTexture)
        .Field("lightRange", &LightSourceSetup::lightRange)
        .Field("lightIntensity", &LightSourceSetup::lightIntensity)
        .Field("lightWaveMaxIntensity", &LightSourceSetup::lightWaveMaxIntensity)
        .Field("lightWaveMinIntensity", &LightSourceSetup::lightWaveMinIntensity)
        .Field("lightWaveTime", &LightSourceSetup::lightWaveTime)
        .Field("lightColor", &LightSourceSetup::lightColor)
        .Field("spriteColor", &LightSourceSetup::spriteColor)
        .Field("_endWave", &LightSourceSetup::_endWave)
        .Validate([](const LightSourceSetup& l, ValidateContext& ctx) {
            // Update divides by this time. The negated test also rejects NaN.
            if (l.lightMode == LightMode::Wave && !(l.lightWaveTime > 0))
                ctx.Error("LightSourceSetup.lightWaveTime",
                          "a pulsing (Wave) light needs a lightWaveTime greater than 0 seconds");
        });
}

void LightSourceSetup::Start()
{
    if (SpriteRenderer* sr = spriteRenderer.Get()) {
        Material& m = sr->MaterialInstance(); // this fixture's own: the others keep theirs
        m.emissionColor = spriteColor;
        if (EmissionTexture) {
            m.emissionMap = EmissionTexture;
            // A sprite built here shows the whole texture; at 32 pixels per unit, one 64 pixels
            // high stands 2 units tall.
            auto picture = std::make_shared<Sprite>();
            picture->texture = EmissionTexture;
            picture->rect = Vec4(0, 0, EmissionTexture->width, EmissionTexture->height);
            picture->pivot = Vec2(0.5f, 0);
            picture->pixelsPerUnit = 32;
            sr->sprite = picture;
        }
    }
    ApplyLight();
}

void LightSourceSetup::OnValidate()
{
    // Puts the intensity back to lightIntensity but leaves _endWave alone, so a pulse carries on
    // from there in the same direction.
    ApplyLight();
}

void LightSourceSetup::ApplyLight()
{
    if (Light* light = lightSource.Get()) {
        light->color = lightColor;
        light->intensity = lightIntensity;
        light->range = lightRange;
    }
}

void LightSourceSetup::Update()
{
    Light* light = lightSource.Get();
    if (lightMode != LightMode::Wave || !light)
        return;
    // Linear in time: from 1 to 3 in 2 seconds, a 0.02 s frame moves 2 * 0.02 / 2 = 0.02.
    const float step = (lightWaveMaxIntensity - lightWaveMinIntensity) * DeltaTime() * (1 / lightWaveTime);
    if (_endWave) {
        light->intensity += step;
        // The turn comes only after the bound is passed, so the peak can exceed it by up to one
        // step.
        if (light->intensity > lightWaveMaxIntensity)
            _endWave = false;
    } else {
        light->intensity -= step;
        if (light->intensity < lightWaveMinIntensity)
            _endWave = true;
    }
}
