/*
 * Describes the UI components to the type system and holds the small run-time behaviour of
 * selectables, buttons and sliders. Each Describe lists the fields that can be loaded, and where
 * needed a check that reports bad values; fields that exist only at run time are left out.
 * RegisterUITypes ties each class to its type name. Slider changes made through SetValue and Step
 * pass through one clamping helper, and listeners are told only when the value really changes.
 */
#include "engine/ui/UI.h"

#include "engine/core/JsonDocument.h"
#include "engine/core/TypeRegistry.h"
#include "engine/text/Text.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace fs {

// The argument only picks the overload and its value is not used. The table is built on the first
// call and shared afterwards; its numbers must match the enumerators in the header.
const EnumTable& DescribeEnum(ImageFit)
{
    static const EnumTable t{{"Stretch", 0}, {"PreserveAspect", 1}};
    return t;
}

const EnumTable& DescribeEnum(TextAnchor)
{
    // The numbers run row by row from the top, three to a row, so the row is value / 3 and the
    // column value % 3: LowerCenter, 7, is row 2, column 1.
    static const EnumTable t{{"UpperLeft", 0},  {"UpperCenter", 1},  {"UpperRight", 2},
                             {"MiddleLeft", 3}, {"MiddleCenter", 4}, {"MiddleRight", 5},
                             {"LowerLeft", 6},  {"LowerCenter", 7},  {"LowerRight", 8}};
    return t;
}

const EnumTable& DescribeEnum(SliderDirection)
{
    static const EnumTable t{{"LeftToRight", 0}, {"RightToLeft", 1}, {"BottomToTop", 2}, {"TopToBottom", 3}};
    return t;
}

const EnumTable& DescribeEnum(SelectionState)
{
    static const EnumTable t{{"Normal", 0}, {"Highlighted", 1}, {"Pressed", 2}, {"Disabled", 3}};
    return t;
}

namespace {

/// Level data may give an enum as a bare number; one outside the table is refused.
template <class E> bool InTable(E value)
{
    // E{} serves only to select the table. For TextAnchor, 8 is found and 9 is not.
    for (const EnumEntry& e : DescribeEnum(E{}))
        if (e.value == static_cast<int>(value))
            return true;
    return false;
}

// The message gives the number, since a value outside the table has no name to show.
template <class E> void CheckEnum(ValidateContext& ctx, const char* field, E value)
{
    if (!InTable(value))
        ctx.Error(field, "unknown value " + std::to_string(static_cast<int>(value)));
}

// Comparisons with NaN are false, so a plain range test can let it through; the validators below
// use this for vectors.
bool Finite(Vec2 v)
{
    return std::isfinite(v.x) && std::isfinite(v.y);
}

/// Keys read by name ("E", "MouseLeft", "Space") or by number, and dump by name.
FieldDesc KeyField(const char* name, Key TouchButton::*member)
{
    FieldDesc d;
    d.name = name;
    // The lambdas capture the member pointer by value, as they outlive this call. The object
    // arrives as an untyped pointer and must be a TouchButton. When reading fails, the key keeps
    // the value it had.
    d.read = [member](void* o, const Json& j, ReadContext& ctx) {
        Key& out = static_cast<TouchButton*>(o)->*member;
        if (j.is_string()) {
            if (auto k = KeyFromName(j.get<std::string>())) {
                out = *k;
                return true;
            }
            return ctx.Error("unknown key \"" + j.get<std::string>() +
                             "\" (\"E\", \"Space\", \"MouseLeft\", ...)");
        }
        if (j.is_number_integer()) {
            long long v = j.get<long long>();
            // Key::Count is one past the last valid number, so it is refused too. The check is
            // made on the wide integer, before the cast could hide a bad value.
            if (v < 0 || v >= static_cast<long long>(Key::Count))
                return ctx.Error("key number out of range");
            out = static_cast<Key>(v);
            return true;
        }
        // Numbers with a fraction, booleans, null, arrays and objects end up here.
        return ctx.Error("expected a key name in quotes");
    };
    d.write = [member](const void* o, Json& out, WriteContext&) {
        out = KeyName(static_cast<const TouchButton*>(o)->*member);
    };
    d.copy = [member](void* dst, const void* src, CopyContext&) {
        static_cast<TouchButton*>(dst)->*member = static_cast<const TouchButton*>(src)->*member;
    };
    return d;
}

} // namespace

void Canvas::Describe(TypeInfo<Canvas>& t)
{
    t.Field("referenceResolution", &Canvas::referenceResolution)
        .Field("matchWidthOrHeight", &Canvas::matchWidthOrHeight)
        .Field("sortOrder", &Canvas::sortOrder)
        .Validate([](const Canvas& c, ValidateContext& ctx) {
            // Both sides must be finite and above zero, because the canvas is scaled relative to
            // this size.
            if (!Finite(c.referenceResolution) || c.referenceResolution.x <= 0 ||
                c.referenceResolution.y <= 0)
                ctx.Error("Canvas.referenceResolution", "must be two numbers above 0");
            // Written as a negated range so that NaN, which fails both comparisons, is reported as
            // well.
            if (!(c.matchWidthOrHeight >= 0 && c.matchWidthOrHeight <= 1))
                ctx.Error("Canvas.matchWidthOrHeight", "must lie between 0 and 1");
        });
}

// Only finiteness is checked. Anchors and pivots outside 0 to 1 are accepted, and so is a negative
// size delta, which makes the rectangle smaller than the span of its anchors.
void RectTransform::Describe(TypeInfo<RectTransform>& t)
{
    t.Field("anchorMin", &RectTransform::anchorMin)
        .Field("anchorMax", &RectTransform::anchorMax)
        .Field("pivot", &RectTransform::pivot)
        .Field("sizeDelta", &RectTransform::sizeDelta)
        .Validate([](const RectTransform& r, ValidateContext& ctx) {
            if (!Finite(r.anchorMin) || !Finite(r.anchorMax))
                ctx.Error("RectTransform.anchorMin", "anchors must be numbers");
            if (!Finite(r.pivot))
                ctx.Error("RectTransform.pivot", "must be two numbers");
            if (!Finite(r.sizeDelta))
                ctx.Error("RectTransform.sizeDelta", "must be two numbers");
        });
}

// The fit is the one field checked here, because a bare number in the data can fall outside the
// enum.
void Image::Describe(TypeInfo<Image>& t)
{
    t.Field("sprite", &Image::sprite)
        .Field("color", &Image::color)
        .Field("fit", &Image::fit)
        .Field("raycastTarget", &Image::raycastTarget)
        .Validate([](const Image& i, ValidateContext& ctx) { CheckEnum(ctx, "Image.fit", i.fit); });
}

void Text::Describe(TypeInfo<Text>& t)
{
    t.Field("text", &Text::text)
        .Field("fontSize", &Text::fontSize)
        .Field("color", &Text::color)
        .Field("alignment", &Text::alignment)
        .Field("bold", &Text::bold)
        .Field("richText", &Text::richText)
        .Field("wrap", &Text::wrap)
        .Field("font", &Text::font)
        .Field("language", &Text::language)
        .Validate([](const Text& x, ValidateContext& ctx) {
            CheckEnum(ctx, "Text.alignment", x.alignment);
            // The negated form catches NaN here too, and the upper bound excludes infinity.
            if (!(x.fontSize > 0 && x.fontSize <= static_cast<float>(kMaxFontPixelSize)))
                ctx.Error("Text.fontSize",
                          "must lie above 0 and at most " + std::to_string(kMaxFontPixelSize));
            // The limit counts bytes, not characters: in UTF-8 a Japanese character usually takes
            // three.
            if (x.text.size() > kMaxTextBytes)
                ctx.Error("Text.text", "longer than " + std::to_string(kMaxTextBytes) + " bytes");
        });
}

Color Selectable::TintColor() const
{
    switch (state) {
    case SelectionState::Highlighted:
        return highlightedColor;
    case SelectionState::Pressed:
        return pressedColor;
    case SelectionState::Disabled:
        return disabledColor;
    // Normal leaves the switch and shares the final return with any value outside the enum, so a
    // colour is always returned.
    case SelectionState::Normal:
        break;
    }
    return normalColor;
}

// The state is not described, since it is set at run time and does not belong in level data.
void Selectable::Describe(TypeInfo<Selectable>& t)
{
    t.Field("interactable", &Selectable::interactable)
        .Field("targetGraphic", &Selectable::targetGraphic)
        .Field("normalColor", &Selectable::normalColor)
        .Field("highlightedColor", &Selectable::highlightedColor)
        .Field("pressedColor", &Selectable::pressedColor)
        .Field("disabledColor", &Selectable::disabledColor);
}

// Checks interactable again although PointerRouter has already done so: the click is queued there,
// and an action run before it may have disabled the button.
void Button::Press()
{
    if (interactable)
        onClick.Invoke();
}

void Button::Describe(TypeInfo<Button>& t)
{
    // Base brings in the Selectable's fields, and Operation makes Press available by name
    // alongside them.
    t.Base<Selectable>().Field("onClick", &Button::onClick).Operation("Press", &Button::Press);
}

namespace {

// Shared by SetValue and SetValueWithoutNotify, so both follow the same rules for range and
// rounding.
float ClampedValue(const Slider& s, float v)
{
    // std::clamp requires the lower bound not to exceed the upper one. Validation refuses a
    // reversed range, but the fields are public and can be changed later.
    float lo = std::min(s.minValue, s.maxValue);
    float hi = std::max(s.minValue, s.maxValue);
    v = std::clamp(v, lo, hi);
    if (s.wholeNumbers)
        v = std::round(v);
    return v;
}

} // namespace

void Slider::SetValue(float newValue)
{
    // NaN would survive the clamp, and as it never equals itself it would count as a change on
    // every call.
    if (!std::isfinite(newValue))
        return;
    float v = ClampedValue(*this, newValue);
    // Compared after clamping, so dragging on past the end of the track invokes nothing. It also
    // stops the recursion when a listener sets the same value again.
    if (v == value)
        return;
    // Stored before the event, so a listener that reads the slider sees the new value.
    value = v;
    onValueChanged.Invoke(value);
}

// Goes through SetValue, so it stops at the ends and notifies only on a change. In a range of 0 to
// 20 a step is 2, and Step(-3) from 10 gives 4; with whole numbers it gives 7.
void Slider::Step(int steps)
{
    const float step = wholeNumbers ? 1.0f : (maxValue - minValue) * 0.1f;
    SetValue(value + step * static_cast<float>(steps));
}

// For setting the slider from code without running its listeners. It ignores NaN and infinity just
// as SetValue does.
void Slider::SetValueWithoutNotify(float newValue)
{
    if (std::isfinite(newValue))
        value = ClampedValue(*this, newValue);
}

void Slider::Describe(TypeInfo<Slider>& t)
{
    t.Base<Selectable>()
        .Field("minValue", &Slider::minValue)
        .Field("maxValue", &Slider::maxValue)
        .Field("value", &Slider::value)
        .Field("wholeNumbers", &Slider::wholeNumbers)
        .Field("direction", &Slider::direction)
        .Field("fillRect", &Slider::fillRect)
        .Field("handleRect", &Slider::handleRect)
        .Field("onValueChanged", &Slider::onValueChanged)
        .Operation("SetValue", &Slider::SetValue)
        .Operation("Step", &Slider::Step)
        .Validate([](const Slider& s, ValidateContext& ctx) {
            CheckEnum(ctx, "Slider.direction", s.direction);
            // Finiteness comes first, as a comparison with NaN below would be false and pass
            // unnoticed. Equal limits are allowed, and a starting value outside the range is not
            // reported here.
            if (!std::isfinite(s.minValue) || !std::isfinite(s.maxValue) || !std::isfinite(s.value))
                ctx.Error("Slider.value", "minValue, maxValue and value must be numbers");
            else if (s.minValue > s.maxValue)
                ctx.Error("Slider.minValue", "must not be above maxValue");
        });
}

void TouchStick::Describe(TypeInfo<TouchStick>& t)
{
    t.Field("horizontalAxis", &TouchStick::horizontalAxis)
        .Field("verticalAxis", &TouchStick::verticalAxis)
        .Field("radius", &TouchStick::radius)
        .Field("knob", &TouchStick::knob)
        .Validate([](const TouchStick& s, ValidateContext& ctx) {
            // The comparison alone would admit infinity, hence the second test. PointerRouter
            // guards the radius again when it divides by it, since code can change the field after
            // loading.
            if (!(s.radius > 0 && std::isfinite(s.radius)))
                ctx.Error("TouchStick.radius", "must be above 0");
        });
}

void TouchLookArea::Describe(TypeInfo<TouchLookArea>& t)
{
    t.Field("sensitivity", &TouchLookArea::sensitivity)
        .Validate([](const TouchLookArea& a, ValidateContext& ctx) {
            // Zero and negative values are allowed: zero stops the look motion and a negative one
            // reverses it.
            if (!std::isfinite(a.sensitivity))
                ctx.Error("TouchLookArea.sensitivity", "must be a number");
        });
}

void TouchButton::Describe(TypeInfo<TouchButton>& t)
{
    // Added straight to the field list because the key needs the reader above, which takes a name
    // or a number.
    t.fields.push_back(KeyField("key", &TouchButton::key));
    t.Field("button", &TouchButton::button)
        .Field("pulseAxis", &TouchButton::pulseAxis)
        .Field("pulseValue", &TouchButton::pulseValue)
        .Validate([](const TouchButton& b, ValidateContext& ctx) {
            // The size is not limited here; on an ordinary axis PointerRouter clamps the sum to -1
            // to 1 when it feeds the input.
            if (!std::isfinite(b.pulseValue))
                ctx.Error("TouchButton.pulseValue", "must be a number");
        });
}

void TouchPanel::Describe(TypeInfo<TouchPanel>& t)
{
    t.Field("showOnDesktop", &TouchPanel::showOnDesktop);
}

// These three have no settings: what matters is that the component is present on an object.
void RectClip::Describe(TypeInfo<RectClip>&) {}
void ShowCursor::Describe(TypeInfo<ShowCursor>&) {}
void CursorLock::Describe(TypeInfo<CursorLock>&) {}

// The strings are the type names used in level files, so changing one breaks the files that use
// it. Selectable is registered in its own right as well as being the base of Button and Slider.
void RegisterUITypes()
{
    TypeRegistry& r = TypeRegistry::Global();
    r.Register<Canvas>("Canvas");
    r.Register<RectTransform>("RectTransform");
    r.Register<Image>("Image");
    r.Register<Text>("Text");
    r.Register<Selectable>("Selectable");
    r.Register<Button>("Button");
    r.Register<Slider>("Slider");
    r.Register<TouchStick>("TouchStick");
    r.Register<TouchLookArea>("TouchLookArea");
    r.Register<TouchButton>("TouchButton");
    r.Register<TouchPanel>("TouchPanel");
    r.Register<RectClip>("RectClip");
    r.Register<ShowCursor>("ShowCursor");
    r.Register<CursorLock>("CursorLock");
}

} // namespace fs
