#pragma once
// A menu's clicks, from the AudioSource on its object: a tick when the focus moves to another of
// its controls, and a click when one of them is pressed (by mouse, touch, keyboard or gamepad).
// Put it on the canvas or screen whose controls it should follow.

#include "engine/core/Assets.h"
#include "engine/core/Component.h"

#include <cstdint>
#include <memory>

namespace fs {
class AudioSource;
class Selectable;
} // namespace fs

class MenuSounds : public fs::Component
{
public:
    std::shared_ptr<fs::AudioClip> focusSound;
    std::shared_ptr<fs::AudioClip> pressSound;

    void Start() override;
    void Update() override;

    static void Describe(fs::TypeInfo<MenuSounds>& t);

private:
    void Play(const std::shared_ptr<fs::AudioClip>& clip);

    fs::Ref<fs::AudioSource> source_;
    fs::Ref<fs::Selectable> focused_;
    bool pressing_ = false;
    std::uint64_t moves_ = 0; ///< the UI's count of the player's focus moves, last seen
    bool started_ = false;
};
