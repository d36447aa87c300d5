/*
 * Registers six rendering classes with the global type registry, each under a string that is the
 * same as its C++ name.
 */
#include "engine/core/TypeRegistry.h"
#include "engine/render/RenderComponents.h"

namespace fs {

void RegisterRenderTypes()
{
    TypeRegistry& r = TypeRegistry::Global();
    r.Register<Camera>("Camera");
    r.Register<SpriteRenderer>("SpriteRenderer");
    r.Register<MeshRenderer>("MeshRenderer");
    r.Register<Light>("Light");
    r.Register<Animator>("Animator");
    r.Register<AnimatorController>("AnimatorController");
}

} // namespace fs
