#include "engine/ui/FocusNavigator.h"

#include "engine/core/GameObject.h"
#include "engine/ui/UILayout.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace fs {

namespace {

struct Candidate
{
    Selectable* selectable;
    UiRect rect;
    Vec2 centre;
};

std::vector<Candidate> Candidates(const UILayout& layout)
{
    std::vector<Candidate> out;
    const auto& nodes = layout.Nodes();
    for (const UINode& n : nodes) {
        if (layout.HasModal() && !layout.Canvases()[n.canvas].modal)
            continue;
        Selectable* s = n.selectable;
        if (!s || !s->interactable || n.rect.width <= 0 || n.rect.height <= 0)
            continue;
        if (n.clip && (n.clip->width <= 0 || n.clip->height <= 0))
            continue;
        out.push_back({s, n.rect, Vec2(n.rect.x + n.rect.width / 2, n.rect.y + n.rect.height / 2)});
    }
    return out;
}

// The gamepad's d-pad moves the focus as the arrow keys do.
Key PadArrow(Key arrow)
{
    switch (arrow) {
    case Key::Up:
        return Key::PadUp;
    case Key::Down:
        return Key::PadDown;
    case Key::Left:
        return Key::PadLeft;
    default:
        return Key::PadRight;
    }
}

// The arrow a pad's left stick points: pushed past half way along one axis it goes down; it
// stays down until eased back under a third, so a wobble at the threshold does not repeat it.
Key StickArrow(Vec2 stick, Key before)
{
    auto along = [&](Key arrow) {
        switch (arrow) {
        case Key::Up:
            return stick.y;
        case Key::Down:
            return -stick.y;
        case Key::Left:
            return -stick.x;
        case Key::Right:
            return stick.x;
        default:
            return 0.0f;
        }
    };
    if (before != Key::None && along(before) > 0.3f)
        return before;
    if (std::max(std::abs(stick.x), std::abs(stick.y)) <= 0.5f)
        return Key::None;
    if (std::abs(stick.x) > std::abs(stick.y))
        return stick.x > 0 ? Key::Right : Key::Left;
    return stick.y > 0 ? Key::Up : Key::Down;
}

Vec2 Direction(Key arrow)
{
    switch (arrow) {
    case Key::Up:
        return {0, -1};
    case Key::Down:
        return {0, 1};
    case Key::Left:
        return {-1, 0};
    default:
        return {1, 0};
    }
}

/// +1 or -1 when the arrow runs along the slider (the sign says which way the value goes), 0
/// when it crosses it.
int SliderStepSign(const Slider& s, Key arrow)
{
    switch (s.direction) {
    case SliderDirection::LeftToRight:
        return arrow == Key::Right ? 1 : arrow == Key::Left ? -1 : 0;
    case SliderDirection::RightToLeft:
        return arrow == Key::Left ? 1 : arrow == Key::Right ? -1 : 0;
    case SliderDirection::BottomToTop:
        return arrow == Key::Up ? 1 : arrow == Key::Down ? -1 : 0;
    case SliderDirection::TopToBottom:
        return arrow == Key::Down ? 1 : arrow == Key::Up ? -1 : 0;
    }
    return 0;
}

const Candidate* TopLeft(const std::vector<Candidate>& all)
{
    // The top row first (within a few pixels), then the leftmost in it.
    const float kRowTolerance = 4;
    float top = std::numeric_limits<float>::infinity();
    for (const Candidate& c : all)
        top = std::min(top, c.centre.y);
    const Candidate* best = nullptr;
    for (const Candidate& c : all)
        if (c.centre.y <= top + kRowTolerance && (!best || c.centre.x < best->centre.x))
            best = &c;
    return best;
}

/// How a candidate lies from the focused one in the direction of the arrow (pixels).
struct Placement
{
    bool ahead = false;
    bool inBeam = false; ///< overlaps the focused one across the direction (same row or column)
    float near = 0;      ///< from the focused one's leading edge to the candidate's nearer edge, >= 0
    float far = 0;       ///< ... to its farther edge
    float across = 0;    ///< between the centres, across the direction
};

Placement Place(const UiRect& from, const UiRect& to, Vec2 dir)
{
    // Work along +x or +y by flipping the rectangles for Left and Up.
    auto axis = [&](const UiRect& r, bool vertical, float& lo, float& hi) {
        lo = vertical ? r.y : r.x;
        hi = lo + (vertical ? r.height : r.width);
    };
    bool vertical = dir.y != 0;
    bool negative = dir.x < 0 || dir.y < 0;
    float fLo, fHi, tLo, tHi, fCrossLo, fCrossHi, tCrossLo, tCrossHi;
    axis(from, vertical, fLo, fHi);
    axis(to, vertical, tLo, tHi);
    axis(from, !vertical, fCrossLo, fCrossHi);
    axis(to, !vertical, tCrossLo, tCrossHi);
    if (negative) {
        std::swap(fLo, fHi);
        std::swap(tLo, tHi);
        fLo = -fLo, fHi = -fHi, tLo = -tLo, tHi = -tHi;
    }
    Placement p;
    p.ahead = (tLo + tHi) / 2 > (fLo + fHi) / 2 + 0.5f && tHi > fHi;
    p.inBeam = tCrossLo < fCrossHi && fCrossLo < tCrossHi;
    p.near = std::max(0.0f, tLo - fHi);
    p.far = std::max(0.0f, tHi - fHi);
    p.across = std::abs((tCrossLo + tCrossHi) / 2 - (fCrossLo + fCrossHi) / 2);
    return p;
}

/// Whether `a` is the better place to go than `b`: one in the same row always wins going left
/// or right, one in the same column wins going up or down unless the other lies wholly nearer
/// (the row just below a button beats the slider further down); otherwise nearness along the
/// direction counts far more than distance across it.
bool Better(const Placement& a, const Placement& b, bool vertical)
{
    if (a.inBeam != b.inBeam) {
        if (!vertical)
            return a.inBeam;
        return a.inBeam ? !(b.far < a.near) : a.far < b.near;
    }
    return 13 * a.near * a.near + a.across * a.across < 13 * b.near * b.near + b.across * b.across;
}

const Candidate* Nearest(const std::vector<Candidate>& all, const Candidate& from, Vec2 dir)
{
    const Candidate* best = nullptr;
    Placement bestPlace;
    for (const Candidate& c : all) {
        if (c.selectable == from.selectable)
            continue;
        Placement p = Place(from.rect, c.rect, dir);
        if (p.ahead && (!best || Better(p, bestPlace, dir.y != 0))) {
            best = &c;
            bestPlace = p;
        }
    }
    return best;
}

} // namespace

void FocusNavigator::SetFocus(Selectable* selectable)
{
    focused_ = Ref<Selectable>(selectable);
    requested_ = focused_;
    requestFrames_ = 2;
}

void FocusNavigator::MoveFocus(Selectable* selectable)
{
    if (selectable && selectable != focused_.Get())
        ++moves_;
    SetFocus(selectable);
}

void FocusNavigator::Update(const UILayout& layout, const Input& input, float realDelta, Actions& actions)
{
    std::vector<Candidate> all = Candidates(layout);
    // A screen that opened this frame (over another one, too) takes the focus to its first
    // Selectable; with nothing focused, the first on screen takes it.
    std::vector<Candidate> opened;
    for (const Candidate& c : all)
        if (std::find(seen_.begin(), seen_.end(), c.selectable) == seen_.end())
            opened.push_back(c);
    seen_.clear();
    for (const Candidate& c : all)
        seen_.push_back(c.selectable);
    const Candidate* current = nullptr;
    const Candidate* requested = nullptr;
    for (const Candidate& c : all) {
        if (c.selectable == focused_.Get())
            current = &c;
        if (requested_.Get() && c.selectable == requested_.Get())
            requested = &c;
    }
    if (requested || --requestFrames_ <= 0)
        requested_.Reset();
    const Candidate* first = requested         ? requested
                             : !opened.empty() ? TopLeft(opened)
                             : current         ? nullptr
                                               : TopLeft(all);
    if (first) {
        focused_ = Ref<Selectable>(first->selectable);
        current = first;
    }
    if (!current)
        focused_.Reset();
    submitting_ = false;
    const Key stickBefore = stickArrow_;
    stickArrow_ = StickArrow(input.PadMove(), stickBefore);
    if (all.empty()) {
        heldArrow_ = Key::None;
        return;
    }

    Key fire = Key::None;
    for (Key k : {Key::Up, Key::Down, Key::Left, Key::Right}) {
        const bool stickDown = stickArrow_ == k && stickBefore != k;
        if (input.GetKeyDown(k) || input.GetKeyDown(PadArrow(k)) || stickDown) {
            fire = k;
            heldArrow_ = k;
            heldFor_ = 0;
            nextRepeat_ = kRepeatDelay;
            break;
        }
    }
    if (fire == Key::None && heldArrow_ != Key::None) {
        if (!input.GetKey(heldArrow_) && !input.GetKey(PadArrow(heldArrow_)) && stickArrow_ != heldArrow_) {
            heldArrow_ = Key::None;
        } else {
            heldFor_ += std::max(0.0f, realDelta);
            if (heldFor_ >= nextRepeat_) {
                fire = heldArrow_;
                nextRepeat_ = std::max(nextRepeat_ + kRepeatInterval, heldFor_);
            }
        }
    }

    if (fire != Key::None) {
        auto* slider = current ? dynamic_cast<Slider*>(current->selectable) : nullptr;
        int sign = slider ? SliderStepSign(*slider, fire) : 0;
        if (!current) {
            if (const Candidate* c = TopLeft(all)) {
                focused_ = Ref<Selectable>(c->selectable);
                ++moves_;
            }
        } else if (sign != 0) {
            Ref<Slider> ref(slider);
            actions.push_back([ref, sign] {
                if (Slider* s = ref.Get())
                    s->Step(sign);
            });
        } else if (const Candidate* next = Nearest(all, *current, Direction(fire))) {
            focused_ = Ref<Selectable>(next->selectable);
            ++moves_;
        }
    }

    if (Selectable* f = focused_.Get()) {
        submitting_ = input.GetButton("Submit");
        if (input.GetButtonDown("Submit")) {
            if (auto* button = dynamic_cast<Button*>(f)) {
                Ref<Button> ref(button);
                actions.push_back([ref] {
                    if (Button* b = ref.Get())
                        b->Press();
                });
            }
        }
    }
}

} // namespace fs
