#pragma once
// Brushes and box renderers as level boxes (internal to the render service).

#include "engine/render/Renderer.h"

#include <array>
#include <vector>

namespace fs::render {

/// Appends the level boxes of one box whose faces (in BoxFace order, none = left out) each
/// repeat their picture every `textureScale` metres along the picture's width, keeping texels
/// square. A LevelBox has one uv scale for all its faces, so faces whose pictures differ in
/// width go into boxes of their own. Nothing is appended for a box whose size or scale is not
/// finite and positive.
void AppendLevelBoxes(Vec3 centre, Vec3 size, Quat rotation, const std::array<TextureId, 6>& faces,
                      float textureScale, const Renderer& renderer, std::vector<LevelBox>& out);

} // namespace fs::render
