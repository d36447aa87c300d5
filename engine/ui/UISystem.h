#pragma once
/// The UI service: lays out every active Canvas, routes the pointer, touches and keyboard focus
/// to the UI components of UI.h, feeds the touch controls into the input layer, applies the
/// cursor policy, shows the advertising overlay, and builds a draw list for the renderer.
///
///     auto* ui = engine.AddSubsystem(std::make_unique<UISystem>(engine));
///     ui->SetScreenSize(drawableWidth, drawableHeight);
///     localAds->SetPresenter(ui->AdPresenter());
///
/// Each frame, after every Update (AfterUpdates): touch panels, the cursor, the layout, pointer
/// and touch input, focus navigation; the events this raises (onClick, onValueChanged) run last.
/// At render time (Render) the layout is done again, so that what timed routines, removals and
/// scene loads changed is drawn, and DrawList() is rebuilt: add the UISystem before the
/// renderer's own service, or have the renderer call BuildDrawList() itself.
///
/// Coordinates given out (draw list, RectOf) are pixels of the render target, origin at its
/// top-left corner, x to the right and y DOWN, like the renderer's 2D pass and the text module.
/// The layout maths inside work with y up (canvas units, as UI.h says) and convert once.
///
/// For the renderer: quads in DrawList() order with straight-alpha blending, colour times
/// texture. Texture quads sample UiQuad::texture (Texture::Pixels(), RGBA8, rows top first;
/// Texture::renderData is there to keep the renderer's handle); glyph quads sample an atlas
/// page (GlyphAtlasPageView, RGBA8 by default: white with coverage in alpha), uploaded whole
/// once and then by TakeGlyphAtlasDirtyRect; plain quads use the colour alone. Nearest
/// filtering suits the art; glyph quads are whole pixels already.
///
/// Pointer and touch positions come from the input layer in window coordinates from the
/// top-left; SetPointerScale converts them to pixels on high-DPI screens. The mouse takes part
/// only while the cursor is not locked and the player is not using touch.
///
/// Keyboard and gamepad: Up, Down, Left, Right move the focus to the nearest interactable
/// Selectable in that direction (the first press focuses the top-left one), held arrows repeat
/// in real time; Enter or Space press the focused Button; Left/Right (Up/Down for a vertical
/// slider) step a focused Slider by 1 with whole numbers, else by a tenth of its range. With no
/// Selectable on screen the keys are left to the game alone. (The platform maps a gamepad's
/// d-pad and A button to the arrows and Enter.) A pointer press clears the keyboard focus.
///
/// Everything runs on the main thread.

#include "engine/core/Assets.h"
#include "engine/core/Color.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/core/Subsystem.h"
#include "engine/text/Text.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace fs {

class Canvas;
class Engine;
class GameObject;
class Selectable;

/// A rectangle in pixels: origin at the top-left of the screen, y down.
struct UiRect
{
    float x = 0, y = 0, width = 0, height = 0;

    bool Contains(Vec2 p) const { return p.x >= x && p.y >= y && p.x < x + width && p.y < y + height; }
    friend bool operator==(const UiRect&, const UiRect&) = default;
};

enum class UiTextureKind
{
    None,       ///< plain colour
    Texture,    ///< UiQuad::texture (an Image's sprite)
    GlyphAtlas, ///< page UiQuad::atlasPage of the glyph atlas (GlyphAtlasPageView)
};

/// One textured (or plain) rectangle of the UI, drawn in the order of the list with alpha
/// blending: straight (not premultiplied) colour, which multiplies the texture.
struct UiQuad
{
    UiRect rect;
    /// u0, v0 at the rectangle's top-left corner, u1, v1 at its bottom-right; 0..1, where v = 0
    /// is the texture's first row (Texture::Pixels and atlas pages both store rows top first).
    Vec4 uv{0, 0, 1, 1};
    UiTextureKind kind = UiTextureKind::None;
    std::shared_ptr<Texture> texture;
    int atlasPage = -1;
    Color color = Color::White();
    /// Only pixels inside it are drawn (from RectClip); none: no clipping.
    std::optional<UiRect> clip;
};

/// The frame drawn around the focused Selectable (so keyboard and gamepad players see where they
/// are): its colour, and its width and gap outside the Selectable's rectangle in canvas units.
inline constexpr Color kFocusFrameColor{1.0f, 0.82f, 0.18f, 1.0f};
inline constexpr float kFocusFrameWidth = 3;
inline constexpr float kFocusFrameGap = 2;

struct UISystemOptions
{
    /// The text module's settings (atlas size, pages, default family), used on first text drawn.
    TextSystemOptions text;
    /// The labels' default font: a font file inside the content folder. Empty, or when it cannot
    /// be read (with a warning): text.defaultFamily. Characters it lacks come from the fallbacks.
    std::string font;
    /// Folder of the advertising posters, inside the content folder: every "poster_*.png" in it.
    std::string posterFolder = "art/ui";
    /// A rewarded advertisement counts as watched once shown this long (real seconds).
    float rewardSeconds = 5;
};

class UILayout;
class PointerRouter;
class FocusNavigator;
class AdOverlay;
class DrawListBuilder;

class UISystem : public Subsystem
{
public:
    explicit UISystem(Engine& engine, UISystemOptions options = {});
    ~UISystem() override;
    UISystem(const UISystem&) = delete;
    UISystem& operator=(const UISystem&) = delete;

    // ---- settings ----
    /// The render target's size in pixels, each clamped to 1..16384. Default 1280 x 720.
    void SetScreenSize(int width, int height);
    Vec2 ScreenSize() const { return screen_; }
    /// Multiplies every canvas's scale; clamped to 0.25..4. Default 1.
    void SetUiScale(float scale);
    float UiScale() const { return uiScale_; }
    /// Pixels per window coordinate of pointer and touch positions (2 on most high-DPI
    /// screens); clamped to 0.25..8. Default 1.
    void SetPointerScale(float scale);

    // ---- the frame ----
    void AfterUpdates(float deltaTime) override;
    void Render() override;
    void OnSceneUnloading(Scene& scene) override;

    // ---- drawing ----
    /// Lays out again and rebuilds DrawList() (Render does this).
    void BuildDrawList();
    /// Canvases by sortOrder (ties in hierarchy order), each in hierarchy order, parents
    /// before children: an object's Image, then its Text.
    const std::vector<UiQuad>& DrawList() const { return quads_; }
    /// Atlas pages of the glyph quads, to upload when their dirty rectangle says so.
    int GlyphAtlasPageCount() const;
    /// A view of one page (pixels valid until the next layout of text); empty when out of range.
    GlyphAtlasPage GlyphAtlasPageView(int page) const;
    /// The part of `page` changed since the last call, and clears it.
    std::optional<AtlasRect> TakeGlyphAtlasDirtyRect(int page);
    /// The text module, made on first use; null when no font can be loaded.
    TextSystem* GetTextSystem();

    // ---- the last layout ----
    /// The object's rectangle in the layout done last (pixels, top-left, y down), or none when
    /// it was not laid out (inactive, not under an active Canvas).
    std::optional<UiRect> RectOf(const GameObject& object) const;
    /// A canvas's scale (pixels per canvas unit) for the current screen size and UI scale.
    float CanvasScale(const Canvas& canvas) const;

    // ---- focus ----
    /// The Selectable with the keyboard focus, or null.
    Selectable* Focused() const;
    void SetFocus(Selectable* selectable);
    /// How many times the player has moved the focus to another Selectable (arrows, d-pad,
    /// mouse, touch); the focus a screen takes as it opens, or SetFocus, is not counted.
    std::uint64_t FocusMoves() const;

    // ---- advertisements ----
    /// A presenter for LocalAdsService::SetPresenter: shows a full-screen poster from the
    /// game's own art over everything, with a close button ("Cancel", Escape or a gamepad's B, closes it
    /// too), blocking input to everything below; `close(watchedToEnd)` is called when the player closes it.
    /// The function refers to this system: it must not outlive it.
    std::function<void(bool rewarded, std::function<void(bool watchedToEnd)> close)> AdPresenter();
    /// The overlay's root object while an advertisement is shown, else null.
    GameObject* AdOverlayRoot() const;
    /// What the overlay's own captions say: `translate(key, english)` gives the text of a
    /// caption key ("ads.close") in the player's language; without one, the English text.
    void
    SetTextLookup(std::function<std::string(const std::string& key, const std::string& english)> translate);

private:
    std::unique_ptr<TextSystem> CreateTextSystem(std::string* error) const;
    struct Scan;
    void Rescan();
    void PrepareLayout();
    void ApplyTouchPanels();
    void ApplyCursorPolicy();
    void UpdateSliderVisuals();
    void UpdateSelectionStates();
    void RunActions();

    Engine& engine_;
    UISystemOptions options_;
    Vec2 screen_{1280, 720};
    float uiScale_ = 1;
    float pointerScale_ = 1;
    int cursorPolicy_ = -1;
    bool modalSeen_ = false;
    /// What the pointer was over last frame, so that only a change of it moves the focus.
    Ref<Selectable> lastHovered_;

    std::unique_ptr<TextSystem> text_;
    bool textFailed_ = false;
    std::unique_ptr<Scan> scan_;
    std::unique_ptr<UILayout> layout_;
    std::unique_ptr<PointerRouter> pointer_;
    std::unique_ptr<FocusNavigator> focus_;
    std::unique_ptr<AdOverlay> ad_;
    std::unique_ptr<DrawListBuilder> draw_;
    std::vector<std::function<void()>> actions_;
    std::vector<UiQuad> quads_;
};

} // namespace fs
