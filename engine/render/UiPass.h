#pragma once
// Draws the UI's draw list with the renderer's 2D pass (internal to the render service): the
// glyph atlas pages are kept as textures and updated by their dirty rectangles, Image sprites
// go through the texture cache, plain quads are plain colour, clip rectangles are scissors.

#include "engine/render/Renderer.h"

#include <vector>

namespace fs {
class UISystem;
}

namespace fs::render {

class TextureCache;

class UiPass
{
public:
    /// Adds this frame's UI quads to `renderer`; returns how many.
    int Draw(UISystem& ui, Renderer& renderer, TextureCache& textures);

private:
    struct Page
    {
        TextureId id;
        int width = 0;
        int height = 0;
    };
    void UploadPages(UISystem& ui, Renderer& renderer);

    std::vector<Page> pages_;
    std::vector<std::uint8_t> scratch_;
};

} // namespace fs::render
