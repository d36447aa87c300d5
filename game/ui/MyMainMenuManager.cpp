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
