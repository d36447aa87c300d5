/*
 * Registers the box's fields, hands out a material private to this renderer on request, and joins
 * or leaves RenderService as the component is enabled or disabled.
 */
#include "engine/core/Engine.h"
#include "engine/render/RenderComponents.h"
#include "engine/render/RenderService.h"

namespace fs {

void MeshRenderer::Describe(TypeInfo<MeshRenderer>& t)
{
    t.Field("center", &MeshRenderer::center)
        .Field("size", &MeshRenderer::size)
        .Field("textureScale", &MeshRenderer::textureScale)
        .Field("material", &MeshRenderer::material)
        .Validate([](const MeshRenderer& m, ValidateContext& ctx) {
            if (!(m.size.x > 0 && m.size.y > 0 && m.size.z > 0))
                ctx.Error("MeshRenderer.size", "every side must be larger than 0");
            if (!(m.textureScale > 0))
                ctx.Error("MeshRenderer.textureScale", "must be larger than 0");
        });
}

Material& MeshRenderer::MaterialInstance()
{
    // The copy is made on first use and again if material has since been pointed elsewhere;
    // otherwise the same instance is returned. Changes to it leave the shared original alone.
    if (!instance_ || material != instance_) {
        instance_ = material ? std::make_shared<Material>(*material) : std::make_shared<Material>();
        material = instance_;
    }
    return *instance_;
}

void MeshRenderer::OnEnable()
{
    SignUp<RenderService>(*this);
}

void MeshRenderer::OnDisable()
{
    link_.Leave();
}

} // namespace fs
