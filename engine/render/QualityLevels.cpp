// The named quality levels. The pixel-art look holds at every level: textures stay nearest
// close up except at Ultra, which filters them smoothly.

#include "engine/render/Renderer.h"

namespace fs::render {

const std::vector<QualityLevel>& QualityLevels()
{
    static const std::vector<QualityLevel> levels = {
        {"Very Low", {0.5f, 4, false, true, TextureFilter::Nearest}},
        {"Low", {0.75f, 8, false, true, TextureFilter::Nearest}},
        {"Medium", {1.0f, 16, false, true, TextureFilter::Nearest}},
        {"High", {1.0f, 16, false, true, TextureFilter::NearestMipmap}},
        {"Very High", {1.0f, 16, true, true, TextureFilter::NearestMipmap}},
        {"Ultra", {1.0f, 16, true, true, TextureFilter::LinearMipmap}},
    };
    return levels;
}

} // namespace fs::render
