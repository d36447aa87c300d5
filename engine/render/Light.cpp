/*
 * Registers the light's fields with their limits and ties its enabled state to RenderService,
 * signing up in OnEnable and leaving through link_ in OnDisable.
 */
#include "engine/core/Engine.h"
#include "engine/render/RenderComponents.h"
#include "engine/render/RenderService.h"

namespace fs {

void Light::Describe(TypeInfo<Light>& t)
{
    t.Field("color", &Light::color)
        .Field("intensity", &Light::intensity)
        .Field("range", &Light::range)
        .Validate([](const Light& l, ValidateContext& ctx) {
            // The negated form also reports NaN. An intensity of 0 is accepted, a range of 0 is
            // not.
            if (!(l.intensity >= 0))
                ctx.Error("Light.intensity", "must be 0 or more");
            if (!(l.range > 0))
                ctx.Error("Light.range", "must be larger than 0");
        });
}

void Light::OnEnable()
{
    SignUp<RenderService>(*this);
}

void Light::OnDisable()
{
    link_.Leave();
}

} // namespace fs
