// The named quality levels. The pixel-art look holds at every level: textures stay nearest
// close up except at Ultra, which filters them smoothly. The low levels draw the world at
// half size or less (chunky pixels, and the only way a software rasterizer keeps 60 frames per
// second with a crowd of sprites); per-pixel lighting is for real GPUs.

#include "engine/render/Renderer.h"

namespace fs::render {

const std::vector<QualityLevel>& QualityLevels()
{
    static const std::vector<QualityLevel> levels = {
        {"Very Low", {0.4f, 8, false, true, TextureFilter::Nearest}},
        {"Low", {0.5f, 16, false, true, TextureFilter::Nearest}},
        {"Medium", {0.75f, 16, false, true, TextureFilter::Nearest}},
        {"High", {1.0f, 16, false, true, TextureFilter::NearestMipmap}},
        {"Very High", {1.0f, 16, true, true, TextureFilter::NearestMipmap}},
        {"Ultra", {1.0f, 16, true, true, TextureFilter::LinearMipmap}},
    };
    return levels;
}

} // namespace fs::render
