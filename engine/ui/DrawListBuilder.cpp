/*
 * Walks the nodes of a finished layout in order and appends, for each visible one, an image quad,
 * four focus bars and glyph quads, in that order. Build is the entry point and hands the work to
 * BuildOnce, which first gathers the tints of the Selectables and then emits the quads. Whether a
 * pass counts depends on the glyph atlas: its epoch must stay the same from the start of the pass
 * to the end. Font ids and the flags that keep warnings to one each outlive the frame, so a font
 * name is resolved once and reused by later calls.
 */
#include "engine/ui/DrawListBuilder.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/ui/UILayout.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace fs {

namespace {

Color Multiply(Color a, Color b)
{
    return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a};
}

Color FromVec(Vec4 v)
{
    return {v.x, v.y, v.z, v.w};
}

// Strict comparisons mean rectangles that only share an edge do not overlap: spans 0 to 10 and 10
// to 20 fail on 10 < 10.
bool Overlaps(const UiRect& a, const UiRect& b)
{
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

// A slash anywhere marks a file path, whatever the ending. Without one the extension decides, in
// any letter case, so "Main.TTF" is a file and a name with no dot is looked up as a system font.
bool IsFontFile(const std::string& name)
{
    if (name.find('/') != std::string::npos)
        return true;
    auto dot = name.rfind('.');
    if (dot == std::string::npos)
        return false;
    std::string ext = name.substr(dot);
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    return ext == ".ttf" || ext == ".otf" || ext == ".ttc" || ext == ".otc" || ext == ".pcf" ||
           ext == ".bdf" || ext == ".woff";
}

/// The image quad of an Image, fitted into `rect`; false when there is nothing to draw.
bool ImageQuad(const Image& image, const UiRect& rect, Color tint, UiQuad& quad)
{
    quad.color = Multiply(image.color, tint);
    // Written as negated comparisons so that NaN is rejected along with zero and negative values.
    if (!(quad.color.a > 0) || !(rect.width > 0) || !(rect.height > 0))
        return false;
    quad.rect = rect;
    const Sprite* sprite = image.sprite.get();
    const Texture* texture = sprite ? sprite->texture.get() : nullptr;
    if (!texture || texture->width <= 0 || texture->height <= 0)
        return true; // a plain coloured rectangle
    float tw = static_cast<float>(texture->width), th = static_cast<float>(texture->height);
    // The sprite's rectangle (origin top-left) kept inside its texture.
    float x0 = std::clamp(sprite->rect.x, 0.0f, tw), y0 = std::clamp(sprite->rect.y, 0.0f, th);
    // The lower bound is x0 rather than 0, so the width cannot turn negative. In a texture 100
    // wide, a sprite at 90 with width 20 is cut to 90..100, giving u from 0.9 to 1.
    float x1 = std::clamp(sprite->rect.x + sprite->rect.z, x0, tw);
    float y1 = std::clamp(sprite->rect.y + sprite->rect.w, y0, th);
    if (!(x1 > x0) || !(y1 > y0))
        return true;
    quad.kind = UiTextureKind::Texture;
    quad.texture = image.sprite->texture;
    quad.uv = Vec4(x0 / tw, y0 / th, x1 / tw, y1 / th);
    // Shrinks the side that is too long and centres the result. A 200x100 sprite in a 300x100
    // rectangle has aspect 2, so w becomes 200 and the quad starts 50 further right.
    if (image.fit == ImageFit::PreserveAspect) {
        float aspect = (x1 - x0) / (y1 - y0);
        float w = rect.width, h = rect.height;
        if (w / h > aspect)
            w = h * aspect;
        else
            h = w / aspect;
        quad.rect = UiRect{rect.x + (rect.width - w) / 2, rect.y + (rect.height - h) / 2, w, h};
    }
    return true;
}

// Anchors are read as row * 3 + column: the remainder picks the column here and the quotient picks
// the row in VerticalFactor. Value 7 gives column 1 (centre) and row 2 (factor 1, the bottom).
// Renumbering the enum would break both.
TextAlign HorizontalAlign(TextAnchor a)
{
    switch (static_cast<int>(a) % 3) {
    case 1:
        return TextAlign::Center;
    case 2:
        return TextAlign::Right;
    default:
        return TextAlign::Left;
    }
}

float VerticalFactor(TextAnchor a)
{
    int row = std::clamp(static_cast<int>(a), 0, 8) / 3;
    return row * 0.5f;
}

} // namespace

/// Four bars just outside the node's rectangle, so the focused control stands out whatever its
/// own colours are.
static void FocusFrame(const UINode& n, std::vector<UiQuad>& out)
{
    const float w = std::max(1.0f, std::round(kFocusFrameWidth * n.unitScale.y));
    const float g = std::round(kFocusFrameGap * n.unitScale.y);
    const UiRect r{n.rect.x - g - w, n.rect.y - g - w, n.rect.width + 2 * (g + w),
                   n.rect.height + 2 * (g + w)};
    // The top and bottom bars span the full width and the side bars are shortened by w at each
    // end, so no corner is covered twice.
    for (UiRect bar : {UiRect{r.x, r.y, r.width, w}, UiRect{r.x, r.y + r.height - w, r.width, w},
                       UiRect{r.x, r.y + w, w, r.height - 2 * w},
                       UiRect{r.x + r.width - w, r.y + w, w, r.height - 2 * w}}) {
        UiQuad q;
        q.rect = bar;
        q.color = kFocusFrameColor;
        q.clip = n.clip;
        out.push_back(std::move(q));
    }
}

FontId DrawListBuilder::FontFor(TextSystem& text, const std::string& name, const std::string& contentDir)
{
    if (name.empty())
        return FontId{};
    if (auto it = fonts_.find(name); it != fonts_.end())
        return it->second;
    // Checked after the lookup, so names already known keep their font once the limit is reached.
    // A refused name is not stored.
    if (fonts_.size() >= kMaxFonts) {
        if (!warnedFonts_)
            Log::Warning("ui: more than " + std::to_string(kMaxFonts) + " fonts asked for; \"" + name +
                         "\" and later ones use the default font");
        warnedFonts_ = true;
        return FontId{};
    }
    std::string error;
    std::optional<FontId> id =
        IsFontFile(name) ? text.AddFontFile(contentDir, name, &error) : text.AddSystemFont(name, &error);
    if (!id)
        Log::Warning("ui: font \"" + name + "\" not loaded, using the default font: " + error);
    // A failed load is stored too, as the default id; otherwise each label using that font would
    // retry the load and log again every frame.
    fonts_[name] = id.value_or(FontId{});
    return fonts_[name];
}

void DrawListBuilder::Build(const UILayout& layout, TextSystem* text, const std::string& contentDir,
                            std::vector<UiQuad>& out, const Selectable* focused)
{
    // When the atlas starts over in the middle of a frame the glyphs laid out before are stale:
    // one more pass lays them out on the new atlas.
    if (BuildOnce(layout, text, contentDir, out, focused) ||
        BuildOnce(layout, text, contentDir, out, focused))
        return;
    if (!warnedAtlas_)
        Log::Warning(
            "ui: the glyph atlas is too small for the text of one frame; some glyphs may show wrong");
    warnedAtlas_ = true;
}

bool DrawListBuilder::BuildOnce(const UILayout& layout, TextSystem* text, const std::string& contentDir,
                                std::vector<UiQuad>& out, const Selectable* focused)
{
    // Needed for the second pass, which would otherwise append to the stale quads of the first.
    out.clear();
    const auto& nodes = layout.Nodes();

    // Tints of the images that Selectables show their state on.
    std::unordered_map<const Image*, Color> tints;
    // Done before any quad is emitted because a Selectable may target an image on a node that
    // comes earlier in the list. If two target the same image, the later one's tint wins.
    for (const UINode& n : nodes)
        if (Selectable* s = n.selectable) {
            const Image* target = s->targetGraphic.Get();
            if (!target)
                target = n.image;
            if (target)
                tints[target] = s->TintColor();
        }

    bool current = true;
    std::uint64_t epoch = text ? text->AtlasEpoch() : 0;
    for (const UINode& n : nodes) {
        if (n.clip && (n.clip->width <= 0 || n.clip->height <= 0))
            continue;
        if (n.clip && !Overlaps(*n.clip, n.rect))
            continue;

        if (Image* image = n.image; image && image->Enabled()) {
            auto t = tints.find(image);
            UiQuad q;
            if (ImageQuad(*image, n.rect, t == tints.end() ? Color::White() : t->second, q)) {
                q.clip = n.clip;
                out.push_back(std::move(q));
            }
        }

        // The null test matters: without it, nodes that have no Selectable would match a null
        // `focused` and all get a frame.
        if (focused && n.selectable == focused)
            FocusFrame(n, out);

        Text* label = n.text;
        if (!label || !text || label->text.empty() || !(label->color.a > 0))
            continue;
        if (!(label->fontSize > 0) || !std::isfinite(label->fontSize))
            continue;
        TextStyle style;
        style.font = FontFor(*text, label->font, contentDir);
        style.size = label->fontSize;
        style.bold = label->bold;
        TextLayoutOptions options;
        options.scale = n.unitScale.y;
        options.align = HorizontalAlign(label->alignment);
        // Zero stands for no wrapping, so a wrapped label in a rectangle of no width asks for 1
        // instead.
        options.wrapWidth = label->wrap ? std::max(1.0f, n.rect.width) : 0.0f;
        options.language = label->language;
        TextLayout laid = label->richText ? text->LayoutRich(label->text, style, options)
                                          : text->Layout(label->text, style, options);
        // Both tests are needed. If the epoch goes from 5 to 6 while the third label is laid out,
        // that label may match 6, yet the first two hold coordinates from 5. The loop still runs
        // on, so the list is complete even when this is the last pass.
        if (laid.atlasEpoch != text->AtlasEpoch() || epoch != text->AtlasEpoch())
            current = false;

        // A wrapped label is already aligned within its wrap width, so the shift below is normally
        // zero. An unwrapped one is placed by its measured width: 80 centred in 200 moves by 60.
        float boxWidth = label->wrap ? options.wrapWidth : laid.size.x;
        float hFactor = options.align == TextAlign::Left     ? 0.0f
                        : options.align == TextAlign::Center ? 0.5f
                                                             : 1.0f;
        // The origin is rounded once for the whole label, which keeps the spacing between its
        // glyphs as laid out.
        float ox = std::round(n.rect.x + (n.rect.width - boxWidth) * hFactor);
        float oy = std::round(n.rect.y + (n.rect.height - laid.size.y) * VerticalFactor(label->alignment));
        for (const GlyphQuad& g : laid.quads) {
            UiQuad q;
            q.rect = UiRect{g.x0 + ox, g.y0 + oy, g.x1 - g.x0, g.y1 - g.y0};
            q.uv = Vec4(g.u0, g.v0, g.u1, g.v1);
            q.kind = UiTextureKind::GlyphAtlas;
            q.atlasPage = g.page;
            q.color = Multiply(FromVec(g.color), label->color);
            q.clip = n.clip;
            out.push_back(std::move(q));
        }
    }
    return current;
}

} // namespace fs
