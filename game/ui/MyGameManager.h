#pragma once
// The volume sliders inside a level (on the pause screen's settings): music ("MainVolume") and
// effects ("EffectsVolume"), both kept in the preferences store. Moving a slider stores the
// volume and applies it at once.

#include "engine/core/Component.h"

namespace fs {
class AudioSource;
class Slider;
} // namespace fs

class MyGameManager : public fs::Component
{
public:
    fs::Ref<fs::Slider> mainAudioSlider;
    /// Run-time: the music volume read at start.
    float volume = 0;
    /// Run-time: the music player's source, found at start.
    fs::Ref<fs::AudioSource> mainAudioSource;
    fs::Ref<fs::Slider> effectsAudioSlider;

    void Start() override;
    void ChangeMusicVolume();
    void ChangeEffectsVolume();

    static void Describe(fs::TypeInfo<MyGameManager>& t);
};
