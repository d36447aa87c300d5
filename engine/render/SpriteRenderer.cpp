/*
 * Registers the component's fields by name, joins it to the render service while it is enabled,
 * and gives it a material of its own on request.
 */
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
    // Copies only on the first call or after `material` was pointed elsewhere; otherwise the same
    // copy comes back, so edits to it last.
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
    SignUp<RenderService>(*this);
}

void SpriteRenderer::OnDisable()
{
    link_.Leave();
}

} // namespace fs
