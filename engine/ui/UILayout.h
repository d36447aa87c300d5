#pragma once
/// The layout of one frame: every object under an active root Canvas with its rectangle in
/// pixels, in drawing order, and the pointer hit test over it. Part of fs_ui, not its public API.

#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "engine/ui/UI.h"
#include "engine/ui/UISystem.h"

#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

namespace fs {

class Scene;

struct UINode
{
    GameObject* object = nullptr;
    int parent = -1;                  ///< node index of the parent, -1 for a canvas's own object
    int canvas = 0;                   ///< index into UILayout::Canvases()
    UiRect rect;                      ///< pixels, top-left, y down
    Vec2 unitScale{1, 1};             ///< pixels per local unit at this object (canvas scale x local scales)
    std::optional<UiRect> clip;       ///< from RectClips above it
    bool catchesPointer = false;      ///< an enabled Image with raycastTarget, or a receiver without an Image
    Image* image = nullptr;           ///< the object's first Image, enabled or not
    Text* text = nullptr;             ///< its first enabled Text
    Selectable* selectable = nullptr; ///< its first enabled Selectable (Button, Slider)
    Component* control = nullptr;     ///< its first enabled TouchStick, TouchLookArea or TouchButton
};

struct UICanvasEntry
{
    Canvas* canvas = nullptr;
    float scale = 1;
    bool modal = false;
};

class UILayout
{
public:
    /// Pixels per canvas unit: the reference resolution scaled to the screen by width, height
    /// or the logarithmic blend `matchWidthOrHeight` between them, times `uiScale`. Bad canvas
    /// values fall back to 1280 x 720 and 0.5.
    static float CanvasScale(const Canvas& canvas, Vec2 screen, float uiScale);

    /// Lays out every active, enabled Canvas that has no Canvas above it. `canvases` are in
    /// hierarchy order; the canvas under `modalRoot` (if any) is drawn last, over everything.
    void Build(const std::vector<Ref<Canvas>>& canvases, Vec2 screen, float uiScale,
               const GameObject* modalRoot);

    const std::vector<UINode>& Nodes() const { return nodes_; }
    const std::vector<UICanvasEntry>& Canvases() const { return canvases_; }
    /// Node index of an object, -1 when it was not laid out.
    int IndexOf(const GameObject* object) const;
    /// Whether a modal canvas (the advertising overlay) is up.
    bool HasModal() const { return modal_; }
    /// Whether the pixel lies in the node's rectangle and clip.
    bool Inside(int node, Vec2 pixel) const;

    /// The topmost node that catches the pointer at `pixel` (y down), -1 for none.
    int HitTest(Vec2 pixel) const;
    /// What a press on `node` reaches: the nearest enabled Selectable or touch control on it or
    /// above it within its canvas; null when none (the press is blocked).
    Component* Receiver(int node) const;

private:
    enum class Kind : std::uint8_t
    {
        Other,
        RectTransform,
        Image,
        Text,
        Selectable,
        Control,
        RectClip,
        Canvas
    };
    /// What a component is to the layout, by its type (looked up once per type: casts are slow).
    Kind KindOf(const Component& c);
    RectTransform* RectOf(const GameObject& o);
    /// Fills the node's component pointers; returns whether the object clips its children.
    bool ReadComponents(UINode& node);
    bool HasCanvasAbove(const GameObject& o);

    std::unordered_map<const TypeInfoBase*, Kind> kinds_;
    std::vector<UINode> nodes_;
    std::vector<UICanvasEntry> canvases_;
    std::unordered_map<const GameObject*, int> index_;
    bool modal_ = false;
};

} // namespace fs
