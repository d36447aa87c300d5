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
            if (!(l.intensity >= 0))
                ctx.Error("Light.intensity", "must be 0 or more");
            if (!(l.range > 0))
                ctx.Error("Light.range", "must be larger than 0");
        });
}

void Light::OnEnable()
{
    if (RenderService* s = Context().Get<RenderService>())
        s->Attach(*this);
}

void Light::OnDisable()
{
    if (link_.service)
        link_.service->Detach(*this);
}

Light::~Light()
{
    if (link_.service)
        link_.service->Detach(*this);
}

} // namespace fs
