/*
 * Turns the UI's draw list into 2D quads for the renderer. Each Draw first brings the glyph atlas
 * textures in `pages_` up to date, then walks the list in order, so a text quad finds its page's
 * texture ready. Page pixels pass through the reused `scratch_` buffer as RGBA: the whole page
 * when it is new or resized, otherwise just its dirty rectangle. An entry whose texture is not to
 * be had is skipped and not counted.
 */
#include "engine/render/UiPass.h"

#include "engine/render/TextureCache.h"
#include "engine/ui/UISystem.h"

#include <algorithm>

namespace fs::render {

namespace {

// Atlas pages the text module may hand out; more than this is a broken page count.
constexpr int kMaxPages = 64;

// Copies a rectangle of a page into `out` as RGBA (single-channel pages become white with
// their coverage as alpha).
void CopyRect(const GlyphAtlasPage& page, int x, int y, int w, int h, std::vector<std::uint8_t>& out)
{
    out.resize(std::size_t(w) * std::size_t(h) * 4);
    // Rows are taken as packed, without padding: in a page 512 wide with 1 byte per pixel, pixel
    // (3, 2) is byte 1027.
    std::size_t rowBytes = std::size_t(page.width) * std::size_t(page.bytesPerPixel);
    for (int row = 0; row < h; ++row) {
        const std::uint8_t* src =
            page.pixels + std::size_t(y + row) * rowBytes + std::size_t(x) * std::size_t(page.bytesPerPixel);
        std::uint8_t* dst = out.data() + std::size_t(row) * std::size_t(w) * 4;
        if (page.bytesPerPixel == 4) {
            std::copy(src, src + std::size_t(w) * 4, dst);
        } else {
            for (int i = 0; i < w; ++i) {
                dst[i * 4 + 0] = dst[i * 4 + 1] = dst[i * 4 + 2] = 255;
                dst[i * 4 + 3] = src[std::size_t(i) * std::size_t(page.bytesPerPixel)];
            }
        }
    }
}

// Lets through only the two pixel layouts CopyRect handles, at sizes within the image limit.
bool Usable(const GlyphAtlasPage& page)
{
    return page.pixels && page.width >= 1 && page.height >= 1 && page.width <= kMaxImageSide &&
           page.height <= kMaxImageSide && (page.bytesPerPixel == 1 || page.bytesPerPixel == 4);
}

} // namespace

void UiPass::UploadPages(UISystem& ui, Renderer& renderer)
{
    int count = std::clamp(ui.GlyphAtlasPageCount(), 0, kMaxPages);
    if (int(pages_.size()) < count)
        pages_.resize(std::size_t(count));
    for (int p = 0; p < count; ++p) {
        Page& page = pages_[std::size_t(p)];
        std::optional<AtlasRect> dirty = ui.TakeGlyphAtlasDirtyRect(p);
        GlyphAtlasPage view = ui.GlyphAtlasPageView(p);
        if (!Usable(view))
            continue;
        // A new or resized page is uploaded whole, which covers whatever its dirty rectangle held.
        if (!page.id || page.width != view.width || page.height != view.height) {
            renderer.DestroyTexture(page.id);
            CopyRect(view, 0, 0, view.width, view.height, scratch_);
            page.id =
                renderer.CreateTexture(view.width, view.height, scratch_, {TextureFilter::Nearest, false});
            page.width = view.width;
            page.height = view.height;
            continue;
        }
        if (!dirty)
            continue;
        int x0 = std::clamp(dirty->x, 0, view.width), y0 = std::clamp(dirty->y, 0, view.height);
        // The far edge is kept at or past the near one, so a rectangle outside the page comes out
        // empty and is skipped. On a page 256 wide, x = 250 with width 20 uploads columns 250 to
        // 255.
        int x1 = std::clamp(dirty->x + std::max(dirty->width, 0), x0, view.width);
        int y1 = std::clamp(dirty->y + std::max(dirty->height, 0), y0, view.height);
        if (x1 <= x0 || y1 <= y0)
            continue;
        CopyRect(view, x0, y0, x1 - x0, y1 - y0, scratch_);
        renderer.UpdateTexture(page.id, x0, y0, x1 - x0, y1 - y0, scratch_);
    }
}

int UiPass::Draw(UISystem& ui, Renderer& renderer, TextureCache& textures)
{
    UploadPages(ui, renderer);
    int drawn = 0;
    for (const UiQuad& q : ui.DrawList()) {
        Quad2D quad;
        quad.rect = {q.rect.x, q.rect.y, q.rect.width, q.rect.height};
        quad.uvRect = q.uv;
        quad.colour = Vec4(q.color.r, q.color.g, q.color.b, q.color.a);
        if (q.clip)
            quad.scissor = Rect{q.clip->x, q.clip->y, q.clip->width, q.clip->height};
        // A plain quad matches neither branch and keeps the texture a Quad2D starts with.
        if (q.kind == UiTextureKind::Texture) {
            if (!q.texture)
                continue;
            quad.texture = textures.Get(*q.texture);
            if (!quad.texture)
                continue;
        } else if (q.kind == UiTextureKind::GlyphAtlas) {
            // A page has no id when its view has not been usable so far.
            if (q.atlasPage < 0 || q.atlasPage >= int(pages_.size()) || !pages_[std::size_t(q.atlasPage)].id)
                continue;
            quad.texture = pages_[std::size_t(q.atlasPage)].id;
        }
        renderer.DrawQuad2D(quad);
        ++drawn;
    }
    return drawn;
}

} // namespace fs::render
