/*
 * Turns the mouse and the touches into presses on UI controls, and the controls being held into
 * virtual keys, axes and look motion. Update takes each pointer through Begin, Move and End, which
 * share the list of captures. FeedInput then works out from that list what is held, and only
 * afterwards are ended captures erased, so a press that starts and finishes within one frame still
 * counts. Slider changes and button clicks are not run here but queued in the caller's actions,
 * each holding a Ref that is checked again when it runs.
 */
#include "engine/ui/PointerRouter.h"

#include "engine/core/GameObject.h"
#include "engine/ui/UILayout.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace fs {

namespace {

/// The key a touch button holds: the first keyboard key or mouse button bound to its button.
Key TouchKey(const TouchButton& b, const InputBindings& bindings)
{
    if (b.button.empty())
        return b.key;
    // Pad keys are passed over. With a button bound to a pad key first and E second, the result is
    // E.
    if (auto it = bindings.buttons.find(b.button); it != bindings.buttons.end())
        for (Key k : it->second)
            if (!IsPadKey(k))
                return k;
    // Reached when the name has no bindings or only pad keys.
    return b.key;
}

/// More fingers than this in one frame are ignored.
constexpr std::size_t kMaxTouches = 16;

/// 0..1 along the slider's track for a pixel, or -1 when the track has no length.
float SliderFraction(const Slider& s, const UiRect& r, Vec2 p)
{
    float t = -1;
    switch (s.direction) {
    case SliderDirection::LeftToRight:
        t = r.width > 0 ? (p.x - r.x) / r.width : -1;
        break;
    case SliderDirection::RightToLeft:
        t = r.width > 0 ? 1 - (p.x - r.x) / r.width : -1;
        break;
    case SliderDirection::BottomToTop:
        // Pixels run downwards, so the distance is taken from the bottom edge: with y 100, height
        // 200 and the pointer at 250 this is (300 - 250) / 200 = 0.25.
        t = r.height > 0 ? (r.y + r.height - p.y) / r.height : -1;
        break;
    case SliderDirection::TopToBottom:
        t = r.height > 0 ? (p.y - r.y) / r.height : -1;
        break;
    }
    return t < -0.5f ? -1 : std::clamp(t, 0.0f, 1.0f);
}

// Queues the value under the pointer instead of setting it, because SetValue invokes
// onValueChanged. A slider that is not in the layout has no rectangle to measure against and is
// left alone.
void DragSlider(const UILayout& layout, Slider& s, Vec2 p, PointerRouter::Actions& actions)
{
    if (!s.interactable)
        return;
    int node = layout.IndexOf(&s.Object());
    if (node < 0)
        return;
    float t = SliderFraction(s, layout.Nodes()[node].rect, p);
    if (t < 0)
        return;
    // With a range of 0 to 10 and a fraction of 0.25 this gives 2.5; rounding for whole numbers is
    // left to SetValue.
    float v = s.minValue + (s.maxValue - s.minValue) * t;
    Ref<Slider> ref(&s);
    actions.push_back([ref, v] {
        if (Slider* slider = ref.Get())
            slider->SetValue(v);
    });
}

// Accepts null, so the result of Ref::Get can be passed straight in.
bool Alive(const Component* c)
{
    return c && c->IsActiveAndEnabled();
}

} // namespace

// The touch id is ignored for the mouse, which has one live capture at most. The pointer returned
// points into captures_, so a later Begin, which appends to it, can invalidate it.
PointerRouter::Capture* PointerRouter::Find(bool mouse, int touchId)
{
    for (Capture& c : captures_)
        if (c.mouse == mouse && (mouse || c.touchId == touchId) && !c.ended)
            return &c;
    return nullptr;
}

bool PointerRouter::IsPressing(const Selectable* selectable) const
{
    for (const Capture& c : captures_)
        if (!c.ended && c.over && c.receiver.Get() == selectable)
            return true;
    return false;
}

// Starts a press and stores it even when nothing was hit. The empty capture keeps that pointer
// occupied, so sliding onto a control later does not press it.
void PointerRouter::Begin(const UILayout& layout, Capture capture, Actions& actions)
{
    pressBegan_ = true;
    Component* r = layout.Receiver(layout.HitTest(capture.position));
    // A stick or a look area follows one finger only.
    if (dynamic_cast<TouchStick*>(r) || dynamic_cast<TouchLookArea*>(r))
        for (const Capture& other : captures_)
            if (!other.ended && other.receiver.Get() == r)
                r = nullptr;
    capture.receiver = Ref<Component>(r);
    capture.began = true;
    // Makes the first Move see no motion, so a look area does not jump and a slider is not set
    // twice.
    capture.last = capture.position;
    if (auto* stick = dynamic_cast<TouchStick*>(r)) {
        // The knob's resting place has to be read before Move shifts it, since End and ReleaseAll
        // put it back there.
        if (GameObject* knob = stick->knob.Get())
            capture.knobRest = knob->LocalPosition();
    } else if (auto* slider = dynamic_cast<Slider*>(r)) {
        DragSlider(layout, *slider, capture.position, actions);
    } else if (auto* button = dynamic_cast<TouchButton*>(r)) {
        // Pulses add up here until FeedInput takes them, so two buttons pressed in one frame on
        // the same axis both count.
        if (!button->pulseAxis.empty() && button->pulseValue != 0)
            pulses_[button->pulseAxis] += button->pulseValue;
    }
    captures_.push_back(capture);
}

// Updates a press for the pointer's new position. The receiver stays the one chosen in Begin;
// leaving it only clears the over flag, so sticks, sliders and look areas go on following outside
// their rectangles.
void PointerRouter::Move(const UILayout& layout, Input& input, Capture& capture, Vec2 position,
                         Actions& actions)
{
    capture.position = position;
    Component* r = capture.receiver.Get();
    // The object may have been destroyed or disabled since the press began, so this comes before
    // the receiver is used.
    if (!Alive(r))
        return;
    capture.over = layout.Receiver(layout.HitTest(position)) == r;
    int node = layout.IndexOf(&r->Object());
    if (node < 0)
        return;
    const UINode& n = layout.Nodes()[node];
    if (auto* stick = dynamic_cast<TouchStick*>(r)) {
        Vec2 centre(n.rect.x + n.rect.width / 2, n.rect.y + n.rect.height / 2);
        // The lower bound keeps the division below away from zero.
        float radius = std::isfinite(stick->radius) ? std::max(stick->radius, 0.001f) : 80.0f;
        // Turns the radius from canvas units into pixels. At a scale of 1.5 on both axes, a radius
        // of 80 is 120 pixels; a finger 60 pixels to the right gives 0.5 and moves the knob 40
        // units.
        float radiusPixels = radius * (n.unitScale.x + n.unitScale.y) / 2;
        Vec2 offset = position - centre;
        // The sign of y flips because pixels run downwards and the axes upwards.
        Vec2 v(offset.x / radiusPixels, -offset.y / radiusPixels);
        float length = glm::length(v);
        if (!std::isfinite(length))
            v = Vec2(0);
        else if (length > 1)
            v /= length;
        stick->value = v;
        if (GameObject* knob = stick->knob.Get())
            knob->SetLocalPosition(capture.knobRest + Vec3(v * radius, 0));
    } else if (auto* look = dynamic_cast<TouchLookArea*>(r)) {
        Vec2 d = position - capture.last;
        if (d != Vec2(0) && std::isfinite(look->sensitivity)) {
            // Dividing by the scale makes the same drag in canvas units turn equally far at every
            // resolution: 30 pixels at scale 1.5 are 20 units, which at sensitivity 0.25 give 5.
            Vec2 units(d.x / n.unitScale.x, -d.y / n.unitScale.y);
            input.AddVirtualLook(units * look->sensitivity);
        }
    } else if (auto* slider = dynamic_cast<Slider*>(r)) {
        // A pointer held still queues nothing, so a value set elsewhere in the meantime is not
        // overwritten.
        if (position != capture.last)
            DragSlider(layout, *slider, position, actions);
    }
}

// Marks the press as ended but leaves it in captures_, because FeedInput still has to see it this
// frame. With click false, a stick is still centred but no button is pressed.
void PointerRouter::End(const UILayout& layout, Capture& capture, bool click, Actions& actions)
{
    capture.ended = true;
    Component* r = capture.receiver.Get();
    if (auto* stick = dynamic_cast<TouchStick*>(r)) {
        stick->value = Vec2(0);
        if (GameObject* knob = stick->knob.Get())
            knob->SetLocalPosition(capture.knobRest);
    } else if (auto* button = dynamic_cast<Button*>(r)) {
        // The hit test is repeated at the final position, so sliding off a button before lifting
        // cancels the click.
        if (click && Alive(button) && button->interactable &&
            layout.Receiver(layout.HitTest(capture.position)) == button) {
            Ref<Button> ref(button);
            actions.push_back([ref] {
                if (Button* b = ref.Get())
                    b->Press();
            });
        }
    }
}

void PointerRouter::Update(const UILayout& layout, Input& input, bool mouseUsable, float pointerScale,
                           Actions& actions)
{
    // The per-frame state is reset before any pointer is handled: last takes the previous frame's
    // position, and began then marks only presses started in this call.
    pressBegan_ = false;
    for (Capture& c : captures_) {
        c.last = c.position;
        c.began = false;
    }

    // ---- the mouse ----
    hovered_.Reset();
    if (!mouseUsable) {
        // The cursor was taken away during a press, so the press is dropped without a click.
        if (Capture* c = Find(true, 0))
            End(layout, *c, false, actions);
    } else {
        Vec2 p = input.MousePosition() * pointerScale;
        hovered_ = Ref<Selectable>(dynamic_cast<Selectable*>(layout.Receiver(layout.HitTest(p))));
        // While a touch control holds MouseLeft (the fire button), the button's state is ours.
        bool ours = heldKeys_.count(Key::MouseLeft) > 0;
        if (Capture* c = Find(true, 0)) {
            Move(layout, input, *c, p, actions);
            if (!input.GetKey(Key::MouseLeft))
                End(layout, *c, true, actions);
        } else if (!ours && input.GetKeyDown(Key::MouseLeft)) {
            Capture c;
            c.mouse = true;
            c.position = p;
            Begin(layout, c, actions);
            // Begin stored a copy, so the stored capture is the one to move. Moving it at once
            // lets a stick deflect in the frame of the press.
            Move(layout, input, captures_.back(), p, actions);
        }
    }

    // ---- fingers ----
    std::set<int> seen, ended;
    const std::vector<Touch>& touches = input.Touches();
    for (std::size_t i = 0; i < touches.size() && i < kMaxTouches; ++i) {
        const Touch& t = touches[i];
        // A repeated id is handled once. The id is recorded before the position is checked, so a
        // finger with an unusable position keeps its press instead of counting as lifted below.
        if (!seen.insert(t.id).second)
            continue;
        Vec2 p = t.position * pointerScale;
        if (!std::isfinite(p.x) || !std::isfinite(p.y))
            continue;
        Capture* c = Find(false, t.id);
        // Only an ended touch that also ended last frame is skipped. One seen for the first time
        // as ended is a quick tap, and goes through Begin, Move and End here.
        if (!c && t.phase == TouchPhase::Ended && endedLastFrame_.count(t.id)) {
            // Recorded again, so the finger stays ignored for as long as it is reported as ended.
            ended.insert(t.id);
            continue;
        }
        if (!c) {
            Capture fresh;
            fresh.touchId = t.id;
            fresh.position = p;
            Begin(layout, fresh, actions);
            c = &captures_.back();
        }
        Move(layout, input, *c, p, actions);
        if (t.phase == TouchPhase::Ended) {
            End(layout, *c, true, actions);
            ended.insert(t.id);
        }
    }
    endedLastFrame_ = std::move(ended);
    // A finger that is no longer reported was lifted somewhere we did not see: no click.
    for (Capture& c : captures_)
        if (!c.mouse && !c.ended && !seen.count(c.touchId))
            End(layout, c, false, actions);

    // Must run before the erase below, or quick taps would never reach the input.
    FeedInput(input);
    captures_.erase(
        std::remove_if(captures_.begin(), captures_.end(), [](const Capture& c) { return c.ended; }),
        captures_.end());
}

// Rebuilds the held keys and axes from the captures, then compares them with what was held last
// time to release what is gone. The over flag is not consulted, so a touch button keeps its key
// while the finger slides off it.
void PointerRouter::FeedInput(Input& input)
{
    for (const Ref<TouchButton>& b : pressedButtons_)
        if (TouchButton* button = b.Get())
            button->pressed = false;
    pressedButtons_.clear();

    std::map<Key, bool> keys;
    // Pulses start off the axis sums and are cleared at once, so each lasts a single frame.
    std::map<std::string, float> axes = pulses_;
    pulses_.clear();
    for (Capture& c : captures_) {
        Component* r = c.receiver.Get();
        if (!Alive(r)) {
            // A stick disabled while held would otherwise keep its last deflection.
            if (auto* stick = dynamic_cast<TouchStick*>(r))
                stick->value = Vec2(0);
            continue;
        }
        // A tap that begins and ends in one frame still holds its key for a frame.
        if (c.ended && !c.began)
            continue;
        if (auto* button = dynamic_cast<TouchButton*>(r)) {
            button->pressed = true;
            pressedButtons_.push_back(Ref<TouchButton>(button));
            // The mouse holds MouseLeft by itself.
            const Key key = TouchKey(*button, input.Bindings());
            if (key != Key::None && !(c.mouse && key == Key::MouseLeft))
                keys[key] = true;
        } else if (auto* stick = dynamic_cast<TouchStick*>(r)) {
            if (!c.ended) {
                if (!stick->horizontalAxis.empty())
                    axes[stick->horizontalAxis] += stick->value.x;
                if (!stick->verticalAxis.empty())
                    axes[stick->verticalAxis] += stick->value.y;
            }
        }
    }

    // Keys held last time but not now are released, so two buttons on one key release it only when
    // both are up.
    for (auto& [key, held] : heldKeys_)
        if (!keys.count(key))
            input.SetVirtualKey(key, false);
    for (auto& [key, held] : keys)
        input.SetVirtualKey(key, true);
    heldKeys_ = std::move(keys);

    // The pointer axes are not bound axes: a pulse on them goes in as look or wheel motion.
    for (auto it = axes.begin(); it != axes.end();) {
        if (it->first == "Mouse X" || it->first == "Mouse Y") {
            input.AddVirtualLook(it->first == "Mouse X" ? Vec2(it->second, 0) : Vec2(0, it->second));
            it = axes.erase(it);
        } else if (it->first == "Mouse ScrollWheel") {
            float scale = input.Bindings().wheelScale;
            // A pulse of 0.1 with a wheel scale of 0.1 passes 1 to AddWheel. A scale of zero
            // cannot be divided by, so the pulse is dropped.
            if (scale != 0 && std::isfinite(scale))
                input.AddWheel(it->second / scale);
            it = axes.erase(it);
        } else {
            // Several sticks and pulses may add to one axis: 0.8 and 0.6 give 1.4, which is held
            // to 1.
            it->second = std::clamp(it->second, -1.0f, 1.0f);
            ++it;
        }
    }
    // Axes fed last time but not now go back to 0, which also ends a pulse after its frame.
    for (auto& [name, v] : axes_)
        if (!axes.count(name))
            input.SetVirtualAxis(name, 0);
    for (auto& [name, v] : axes)
        input.SetVirtualAxis(name, v);
    axes_ = std::move(axes);
}

// Centres the sticks, then empties the captures and pulses so that FeedInput finds nothing held
// and releases every key and axis recorded from before.
void PointerRouter::ReleaseAll(Input& input)
{
    for (Capture& c : captures_) {
        if (auto* stick = dynamic_cast<TouchStick*>(c.receiver.Get())) {
            stick->value = Vec2(0);
            if (GameObject* knob = stick->knob.Get())
                knob->SetLocalPosition(c.knobRest);
        }
    }
    captures_.clear();
    pulses_.clear();
    hovered_.Reset();
    FeedInput(input);
}

} // namespace fs
