#pragma once
// The renderer's copy of each core Texture (internal to the render service): uploaded on first
// use, nearest filtered and repeating, keyed on the Texture asset itself through its renderData
// slot. When a Texture asset goes, its token puts the renderer texture on a list that Collect()
// gives back, so textures do not pile up over scene loads.

#include "engine/core/Assets.h"
#include "engine/render/Renderer.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace fs::render {

class TextureCache
{
public:
    explicit TextureCache(Renderer& renderer);
    ~TextureCache();
    TextureCache(const TextureCache&) = delete;
    TextureCache& operator=(const TextureCache&) = delete;

    /// The renderer texture of `texture`, uploaded now if need be; none when its picture cannot
    /// be read (reported once per texture).
    TextureId Get(const Texture& texture);
    /// A 1x1 white texture (faces without a picture show their colour).
    TextureId White() const { return white_; }
    /// Gives back the textures of assets that are gone.
    void Collect();
    /// Textures uploaded since the last call.
    int TakeUploadCount();

    struct Graveyard
    {
        bool open = true;
        std::vector<TextureId> ids;
    };

private:
    Renderer& renderer_;
    std::uint64_t owner_;
    std::shared_ptr<Graveyard> graveyard_;
    TextureId white_;
    int uploads_ = 0;
};

} // namespace fs::render
