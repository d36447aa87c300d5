#include "engine/core/Engine.h"
#include "engine/render/RenderComponents.h"
#include "engine/render/RenderService.h"

namespace fs {

void SpriteRenderer::Describe(TypeInfo<SpriteRenderer>& t)
{
    t.Field("sprite", &SpriteRenderer::sprite)
        .Field("color", &SpriteRenderer::color)
        .Field("material", &SpriteRenderer::material)
        .Field("lit", &SpriteRenderer::lit)
        .Field("flipX", &SpriteRenderer::flipX);
}

Material& SpriteRenderer::MaterialInstance()
{
    if (!instance_ || material != instance_) {
        if (material) {
            instance_ = std::make_shared<Material>(*material);
        } else {
            instance_ = std::make_shared<Material>();
            instance_->shader = "Sprite";
        }
        material = instance_;
    }
    return *instance_;
}

void SpriteRenderer::OnEnable()
{
    if (RenderService* s = Context().Get<RenderService>())
        s->Attach(*this);
}

void SpriteRenderer::OnDisable()
{
    if (link_.service)
        link_.service->Detach(*this);
}

SpriteRenderer::~SpriteRenderer()
{
    if (link_.service)
        link_.service->Detach(*this);
}

} // namespace fs
