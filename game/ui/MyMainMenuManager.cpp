#include "game/ui/MyMainMenuManager.h"

#include "engine/audio/AudioSource.h"
#include "engine/ui/UI.h"
#include "game/ui/VolumeSliders.h"

using namespace fs;

void MyMainMenuManager::Describe(TypeInfo<MyMainMenuManager>& t)
{
    t.Field("musicVolumeslider", &MyMainMenuManager::musicVolumeslider)
        .Field("mainAudioSourceMusic", &MyMainMenuManager::mainAudioSourceMusic)
        .Field("mainVolume", &MyMainMenuManager::mainVolume)
        .Field("effectsVolumeSlider", &MyMainMenuManager::effectsVolumeSlider)
        .Operation("ChangeVolume", &MyMainMenuManager::ChangeVolume)
        .Operation("ChangeEffectsVolume", &MyMainMenuManager::ChangeEffectsVolume);
}

void MyMainMenuManager::Start()
{
    // The sliders call back whether or not their value-changed lists are bound in the level (a
    // shared settings screen cannot know which of the two volume components it sits beside).
    if (Slider* music = musicVolumeslider.Get())
        music->onValueChanged.AddListener([this](const MessageArg&) { ChangeVolume(); });
    if (Slider* effects = effectsVolumeSlider.Get())
        effects->onValueChanged.AddListener([this](const MessageArg&) { ChangeEffectsVolume(); });
    mainAudioSourceMusic = volume_sliders::FindMusicSource(Context());
    mainVolume = volume_sliders::StartSliders(Context(), musicVolumeslider.Get(), effectsVolumeSlider.Get());
}

void MyMainMenuManager::ChangeVolume()
{
    volume_sliders::MusicChanged(Context(), musicVolumeslider.Get(), mainAudioSourceMusic.Get());
}

void MyMainMenuManager::ChangeEffectsVolume()
{
    volume_sliders::EffectsChanged(Context(), effectsVolumeSlider.Get());
}
