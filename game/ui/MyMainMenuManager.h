#pragma once
// The volume sliders of the main menu's settings: music ("MainVolume") and effects
// ("EffectsVolume"), both kept in the preferences store. Moving a slider stores the volume and
// applies it at once.

#include "engine/core/Component.h"

namespace fs {
class AudioSource;
class Slider;
} // namespace fs

class MyMainMenuManager : public fs::Component
{
public:
    fs::Ref<fs::Slider> musicVolumeslider;
    /// Run-time: the music player's source, found at start.
    fs::Ref<fs::AudioSource> mainAudioSourceMusic;
    /// Run-time: the music volume read at start.
    float mainVolume = 0;
    fs::Ref<fs::Slider> effectsVolumeSlider;

    void Start() override;
    void ChangeVolume();
    void ChangeEffectsVolume();

    static void Describe(fs::TypeInfo<MyMainMenuManager>& t);
};
