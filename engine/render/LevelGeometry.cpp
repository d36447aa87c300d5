/*
 * Splits one box into a LevelBox for each distinct picture width among its faces, using done to
 * mark the faces already placed.
 */
#include "engine/render/LevelGeometry.h"

#include <cmath>

namespace fs::render {

void AppendLevelBoxes(Vec3 centre, Vec3 size, Quat rotation, const std::array<TextureId, 6>& faces,
                      float textureScale, const Renderer& renderer, std::vector<LevelBox>& out)
{
    if (!(std::isfinite(textureScale) && textureScale > 0))
        return;
    for (int i = 0; i < 3; ++i)
        if (!(std::isfinite(size[i]) && size[i] > 0 && std::isfinite(centre[i])))
            return;
    std::array<bool, 6> done{};
    for (int f = 0; f < 6; ++f) {
        if (done[f] || !faces[f])
            continue;
        int width = renderer.TextureSize(faces[f])[0];
        // A width of 0 would give a texel density of 0, which BuildBoxMesh rejects.
        if (width < 1)
            continue;
        LevelBox box;
        box.centre = centre;
        box.size = size;
        box.rotation = rotation;
        // A picture 256 texels wide with a textureScale of 2 gives 128 texels per metre.
        box.texelsPerMetre = float(width) / textureScale;
        // Starting at f is enough, as earlier faces are already placed or were skipped.
        for (int g = f; g < 6; ++g) {
            if (!done[g] && faces[g] && renderer.TextureSize(faces[g])[0] == width) {
                box.faceTextures[g] = faces[g];
                done[g] = true;
            }
        }
        out.push_back(box);
    }
}

} // namespace fs::render
