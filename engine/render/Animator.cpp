/*
 * Plays sprite animations from a shared controller: named states made of frames, joined by boolean
 * transitions and `next` links. Every public call first goes through Ready, which binds the
 * controller on first use or after it was swapped, so no separate start call is needed. Play and
 * Advance change state through Enter, and ShowFrame turns the time in the state into a frame and
 * hands its sprite to the object's SpriteRenderer and Image. Parameter values and playback time
 * belong to each animator; the controller is only read.
 */
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/render/RenderComponents.h"
#include "engine/render/RenderService.h"
#include "engine/ui/UI.h"

#include <algorithm>
#include <cmath>

namespace fs {

namespace {

// A non-looping state whose `next` chain is shorter than one frame could otherwise spin.
constexpr int kMaxStatesPerAdvance = 8;
// Bounds the list of names already warned about; once it is full, further unknown names are no
// longer logged.
constexpr std::size_t kMaxWarnedNames = 16;

// Seconds for one pass: 6 frames at 12 fps last 0.5. The answer is 0 for no frames or an unusable
// rate, which Advance takes as a state that does not end by itself.
float LengthOf(const AnimatorState& s)
{
    if (s.frames.empty() || !(std::isfinite(s.fps) && s.fps > 0))
        return 0;
    return static_cast<float>(s.frames.size()) / s.fps;
}

} // namespace

void Animator::Describe(TypeInfo<Animator>& t)
{
    // The cast picks the one-argument Play, since the name alone is ambiguous between the two
    // overloads.
    t.Field("controller", &Animator::controller)
        .Operation("Play", static_cast<void (Animator::*)(const std::string&)>(&Animator::Play))
        .Validate([](const Animator& a, ValidateContext& ctx) {
            if (!a.controller)
                return;
            for (const std::string& problem : a.controller->Problems())
                ctx.Error("Animator.controller", a.controller->path + ": " + problem);
        });
}

// Compares pointers, so assigning another controller starts playback afresh, while editing the
// same one in place does not. When it answers true, `bound_` is set and `state_` is a valid index,
// which the callers rely on.
bool Animator::Ready()
{
    if (controller != bound_)
        Reset();
    return bound_ && state_ >= 0 && static_cast<std::size_t>(state_) < bound_->states.size();
}

void Animator::Reset()
{
    bound_ = controller;
    state_ = -1;
    time_ = 0;
    shownFrame_ = -1;
    parameters_.clear();
    if (!bound_)
        return;
    // Copies the starting values, in the controller's order, so an index from FindParameter fits
    // both lists and SetBool affects this animator alone.
    for (const AnimatorParameter& p : bound_->parameters)
        parameters_.push_back(p.value);
    if (int first = bound_->DefaultStateIndex(); first >= 0)
        Enter(first);
}

void Animator::Enter(int state, float time)
{
    state_ = state;
    time_ = time;
    // Forgetting the shown frame forces ShowFrame to set the sprite: frame 0 of the new state has
    // the same number as frame 0 of the old one but another picture.
    shownFrame_ = -1;
    ShowFrame();
}

void Animator::ShowFrame()
{
    const AnimatorState& s = bound_->states[static_cast<std::size_t>(state_)];
    if (s.frames.empty())
        return;
    int count = static_cast<int>(s.frames.size());
    int frame = 0;
    // The cap keeps the conversion to int in range after a very long time.
    if (std::isfinite(s.fps) && s.fps > 0 && time_ > 0)
        frame = static_cast<int>(std::min(std::floor(time_ * s.fps), 1e9f));
    // With 4 frames at 10 fps and a time of 0.55 the raw frame is 5: a loop shows frame 1, a
    // one-shot state holds frame 3.
    frame = s.loop ? frame % count : std::min(frame, count - 1);
    // The sprite is written only when the frame changes, so a sprite set from outside stays until
    // then.
    if (frame == shownFrame_)
        return;
    shownFrame_ = frame;
    const std::shared_ptr<Sprite>& sprite = s.frames[static_cast<std::size_t>(frame)];
    FindTargets();
    if (targetRenderer_)
        targetRenderer_->sprite = sprite;
    if (targetImage_)
        targetImage_->sprite = sprite;
}

void Animator::FindTargets()
{
    // Without a scene (a template's animator) there is no version to trust.
    const Scene* scene = Object().GetScene();
    const std::uint64_t version = scene ? scene->StructureVersion() : 0;
    // The component lookup is repeated only after the scene's structure changed; version 0 means
    // look every time.
    if (version != 0 && version == targetsVersion_)
        return;
    targetRenderer_ = GetComponent<SpriteRenderer>();
    targetImage_ = GetComponent<Image>();
    targetsVersion_ = version;
}

void Animator::Warn(const std::string& what, const std::string& name) const
{
    // The key joins kind and name, so a state and a parameter with the same name each get their
    // own warning.
    std::string key = what + "\n" + name;
    if (std::find(warned_.begin(), warned_.end(), key) != warned_.end() || warned_.size() >= kMaxWarnedNames)
        return;
    warned_.push_back(key);
    Log::Warning("render: the animator of \"" + Object().Path() + "\" has no " + what + " named \"" + name +
                 "\"" + (bound_ && !bound_->path.empty() ? " in " + bound_->path : std::string()));
}

void Animator::Play(const std::string& stateName)
{
    Play(stateName, false);
}

void Animator::Play(const std::string& stateName, bool restart)
{
    if (!Ready())
        return;
    // Billboards ask for the state already playing on most frames. The state playing is always
    // the first of its name (every state entered was found by name, or is the first one), so the
    // search would end on it.
    if (!restart && bound_->states[static_cast<std::size_t>(state_)].name == stateName)
        return;
    int state = bound_->FindState(stateName);
    if (state < 0) {
        Warn("state", stateName);
        return;
    }
    // Without `restart`, asking for the current state leaves its time alone; with it, the state
    // begins again at 0.
    if (state != state_ || restart)
        Enter(state);
}

void Animator::SetBool(const std::string& name, bool value)
{
    if (!Ready())
        return;
    int p = bound_->FindParameter(name);
    if (p < 0 || static_cast<std::size_t>(p) >= parameters_.size()) {
        Warn("parameter", name);
        return;
    }
    parameters_[static_cast<std::size_t>(p)] = value;
}

bool Animator::GetBool(const std::string& name) const
{
    auto& self = const_cast<Animator&>(*this); // starts the animator on first use, as Play does
    if (!self.Ready())
        return false;
    int p = bound_->FindParameter(name);
    if (p < 0 || static_cast<std::size_t>(p) >= parameters_.size()) {
        Warn("parameter", name);
        return false;
    }
    return parameters_[static_cast<std::size_t>(p)];
}

const std::string& Animator::CurrentStateName() const
{
    // A static, because the function returns a reference that must outlive the call.
    static const std::string kNone;
    auto& self = const_cast<Animator&>(*this);
    return self.Ready() ? bound_->states[static_cast<std::size_t>(state_)].name : kNone;
}

float Animator::CurrentStateLength() const
{
    auto& self = const_cast<Animator&>(*this);
    return self.Ready() ? LengthOf(bound_->states[static_cast<std::size_t>(state_)]) : 0.0f;
}

float Animator::CurrentStateTime() const
{
    auto& self = const_cast<Animator&>(*this);
    return self.Ready() ? time_ : 0.0f;
}

int Animator::CurrentFrame() const
{
    auto& self = const_cast<Animator&>(*this);
    return self.Ready() ? shownFrame_ : -1;
}

void Animator::Advance(float seconds)
{
    if (!Ready())
        return;
    // A negative, infinite or NaN step counts as 0: transitions are still checked, but time stands
    // still.
    if (!(std::isfinite(seconds) && seconds > 0))
        seconds = 0;

    // One transition a frame, checked before time moves, so a parameter set in this frame's
    // Update shows at once.
    const std::string& current = bound_->states[static_cast<std::size_t>(state_)].name;
    for (const AnimatorTransition& t : bound_->transitions) {
        if (t.from != current)
            continue;
        int p = bound_->FindParameter(t.parameter);
        if (p < 0 || static_cast<std::size_t>(p) >= parameters_.size() ||
            parameters_[static_cast<std::size_t>(p)] != t.value)
            continue;
        int to = bound_->FindState(t.to);
        // A transition whose target is missing or already playing does not use up the frame's one
        // change; the search goes on, and the first usable one in list order wins.
        if (to >= 0 && to != state_) {
            Enter(to);
            break;
        }
    }

    time_ += seconds;
    for (int hops = 0; hops < kMaxStatesPerAdvance; ++hops) {
        const AnimatorState& s = bound_->states[static_cast<std::size_t>(state_)];
        float length = LengthOf(s);
        if (length <= 0 || time_ < length)
            break;
        // Wraps the time instead of subtracting once, so a step longer than several passes still
        // lands inside the loop.
        if (s.loop) {
            time_ = std::fmod(time_, length);
            break;
        }
        int next = s.next.empty() ? -1 : bound_->FindState(s.next);
        if (next < 0) {
            time_ = length; // holds the last frame
            break;
        }
        // The surplus carries over: a 0.5 second state at time 0.7 starts the next one at 0.2, and
        // the loop then checks whether that one is over too.
        Enter(next, time_ - length);
    }
    ShowFrame();
}

// Only signs up; the controller is bound later, by the first call that goes through Ready.
void Animator::OnEnable()
{
    SignUp<RenderService>(*this);
}

void Animator::OnDisable()
{
    // Enabled again, it starts over from the default state, the next time anything asks (so a
    // Play from a neighbour's OnEnable in the same moment still counts).
    bound_.reset();
    link_.Leave();
}

} // namespace fs
