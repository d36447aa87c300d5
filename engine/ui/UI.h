#pragma once
/// User-interface components: canvases scaled from a reference resolution, rectangles anchored
/// to their parent, images, rich-text labels, buttons, sliders, and touch controls that feed the
/// input layer.
///
/// Units are canvas units: the canvas's reference resolution (1280 x 720 by default) scaled to
/// the screen. y points up. A UI object's rectangle comes from its RectTransform: anchors (0..1
/// of the parent's rectangle), a pivot (0..1 of its own), a size, and the object's local
/// position x, y, which is the pivot's offset from the anchor point (the anchors' centre).
/// An object without a RectTransform fills its parent.
///
/// More precisely, the anchor point is the point of the anchors' span at the pivot: the
/// anchors' centre when the pivot is centred or the anchors meet at one point (the usual case),
/// so a stretched rectangle with zero size delta and position fills its span whatever its pivot.
/// The local scale's x and y scale an object and its children about its pivot (their sign is
/// ignored); rotation and z do not affect the UI. The UISystem (UISystem.h) does the layout,
/// the input and the drawing.

#include "engine/core/Assets.h"
#include "engine/core/Component.h"
#include "engine/core/EventList.h"
#include "engine/core/Input.h"

#include <memory>
#include <string>

namespace fs {

/// The root of a screen of UI. Drawn over the world, in sortOrder, later ones on top (equal
/// sort orders in hierarchy order). The canvas object's own transform is not used. A Canvas
/// below another is part of the one above (its settings are not used).
class Canvas : public Component
{
public:
    Vec2 referenceResolution{1280, 720};
    /// 0: scale with the screen's width, 1: with its height, between: a blend (logarithmic).
    float matchWidthOrHeight = 0.5f;
    int sortOrder = 0;

    static void Describe(TypeInfo<Canvas>& t);
};

class RectTransform : public Component
{
public:
    Vec2 anchorMin{0.5f, 0.5f};
    Vec2 anchorMax{0.5f, 0.5f};
    Vec2 pivot{0.5f, 0.5f};
    /// Size in canvas units, added to the span of the anchors (so with stretched anchors it is
    /// how much bigger than the parent's span the rectangle is).
    Vec2 sizeDelta{100, 100};

    static void Describe(TypeInfo<RectTransform>& t);
};

enum class ImageFit
{
    Stretch = 0,
    PreserveAspect = 1
};
const EnumTable& DescribeEnum(ImageFit);

/// A picture or a plain coloured rectangle (no sprite).
class Image : public Component
{
public:
    std::shared_ptr<Sprite> sprite;
    Color color = Color::White();
    ImageFit fit = ImageFit::Stretch;
    /// Whether it catches pointer presses (a full-screen overlay usually does not).
    bool raycastTarget = true;

    static void Describe(TypeInfo<Image>& t);
};

enum class TextAnchor
{
    UpperLeft = 0,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight
};
const EnumTable& DescribeEnum(TextAnchor);

/// A rich-text label: <size=N>, <color=#rrggbb>, <b>; an unclosed tag runs to the end.
class Text : public Component
{
public:
    std::string text;
    /// Canvas units.
    float fontSize = 24;
    Color color = Color::White();
    TextAnchor alignment = TextAnchor::UpperLeft;
    bool bold = false;
    bool richText = true;
    /// Wrap at the rectangle's width; otherwise lines break at "\n" only.
    bool wrap = true;
    /// A system font family ("DejaVu Sans") or a font file in the content folder; empty: the default.
    std::string font;
    /// BCP 47 language of the text ("ja", "zh-Hans"), so that shared characters take that
    /// language's forms; empty: none.
    std::string language;

    static void Describe(TypeInfo<Text>& t);
};

/// What a Selectable shows, set by the UISystem each frame.
enum class SelectionState
{
    Normal = 0,
    Highlighted,
    Pressed,
    Disabled
};
const EnumTable& DescribeEnum(SelectionState);

/// Something the player can focus and use: by pointer, touch, keyboard or gamepad. The tint of
/// the current state multiplies the target graphic's colour when it is drawn (the Image's own
/// colour field is left alone).
class Selectable : public Component
{
public:
    bool interactable = true;
    /// The image tinted by state; none: the Image on this object, if any.
    Ref<Image> targetGraphic;
    Color normalColor = Color::White();
    Color highlightedColor{0.9f, 0.9f, 0.9f, 1};
    Color pressedColor{0.7f, 0.7f, 0.7f, 1};
    Color disabledColor{0.5f, 0.5f, 0.5f, 0.5f};

    /// Run-time: hovered or focused (Highlighted), held (Pressed), not interactable (Disabled).
    SelectionState state = SelectionState::Normal;

    /// The colour of `state`.
    Color TintColor() const;

    static void Describe(TypeInfo<Selectable>& t);
};

class Button : public Selectable
{
public:
    EventList onClick;

    /// What a click does: invokes onClick (when interactable).
    void Press();

    static void Describe(TypeInfo<Button>& t);
};

enum class SliderDirection
{
    LeftToRight = 0,
    RightToLeft,
    BottomToTop,
    TopToBottom
};
const EnumTable& DescribeEnum(SliderDirection);

class Slider : public Selectable
{
public:
    float minValue = 0;
    float maxValue = 1;
    float value = 0;
    bool wholeNumbers = false;
    SliderDirection direction = SliderDirection::LeftToRight;
    /// Stretched from the start of the slider to the value.
    Ref<GameObject> fillRect;
    /// Placed at the value.
    Ref<GameObject> handleRect;
    /// Each frame the UISystem sets the anchors of fillRect's and handleRect's RectTransforms
    /// along the slider's direction from the value (the slider's own rectangle is the track).
    /// Invoked with the new value (a float) whenever it changes.
    EventList onValueChanged;

    /// Clamps (and rounds, for whole numbers) and, when it changed, invokes onValueChanged.
    void SetValue(float newValue);
    void SetValueWithoutNotify(float newValue);
    /// Moves the value by `steps` steps (a tenth of the range, or 1 for whole numbers), as the
    /// arrow keys do on a focused slider and the - / + buttons beside one.
    void Step(int steps);

    static void Describe(TypeInfo<Slider>& t);
};

/// An on-screen stick: dragging inside it sets two axes of the input layer (-1..1).
class TouchStick : public Component
{
public:
    std::string horizontalAxis = "Horizontal";
    std::string verticalAxis = "Vertical";
    /// How far from its centre the knob goes at full deflection, canvas units.
    float radius = 80;
    /// The knob moved with the finger (optional).
    Ref<GameObject> knob;

    /// Run-time: the deflection now given to the axes, length <= 1 (0 when not touched).
    Vec2 value{0};

    static void Describe(TypeInfo<TouchStick>& t);
};

/// An on-screen area that turns finger drags into looking (the pointer axes), in degrees per
/// canvas unit dragged.
class TouchLookArea : public Component
{
public:
    float sensitivity = 0.25f;

    static void Describe(TypeInfo<TouchLookArea>& t);
};

/// An on-screen button that holds a key of the input layer while touched (the interaction button
/// holds E, the fire button MouseLeft), and optionally nudges an axis once per press (the
/// next-weapon button gives "Mouse ScrollWheel" +0.1).
class TouchButton : public Component
{
public:
    Key key = Key::None;
    /// A button of the bindings ("Interact"): while touched, this holds the first key or mouse
    /// button bound to it, so a control the player rebinds stays on its touch button; `key`
    /// when nothing is bound to it (or this is empty).
    std::string button;
    std::string pulseAxis;
    float pulseValue = 0;

    /// Run-time: whether a finger (or the mouse) holds it now.
    bool pressed = false;

    static void Describe(TypeInfo<TouchButton>& t);
};

/// On the panel of touch controls: shows its children while the player uses touch and hides them
/// when the keyboard or mouse is used. (Pausing hides the whole panel object.)
class TouchPanel : public Component
{
public:
    /// Also show the controls when no touch was seen yet (for testing on a desktop).
    bool showOnDesktop = false;

    static void Describe(TypeInfo<TouchPanel>& t);
};

/// Its children are drawn, and catch the pointer, only inside this object's rectangle.
class RectClip : public Component
{
public:
    static void Describe(TypeInfo<RectClip>& t);
};

/// While an object with this is active (a pause, death or end screen, a menu), the pointer is
/// visible and free; otherwise a CursorLock (on the player) hides and locks it. With neither
/// the cursor is visible and free. The UISystem applies this when it changes (so the game may
/// still set the cursor itself in between).
class ShowCursor : public Component
{
public:
    static void Describe(TypeInfo<ShowCursor>& t);
};

class CursorLock : public Component
{
public:
    static void Describe(TypeInfo<CursorLock>& t);
};

/// Registers the UI component types for level files.
void RegisterUITypes();

} // namespace fs
