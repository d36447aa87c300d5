#include "game/ui/MyGameManager.h"

#include "engine/audio/AudioSource.h"
#include "engine/ui/UI.h"
#include "game/ui/VolumeSliders.h"

using namespace fs;

void MyGameManager::Describe(TypeInfo<MyGameManager>& t)
{
    t.Field("mainAudioSlider", &MyGameManager::mainAudioSlider)
        .Field("volume", &MyGameManager::volume)
        .Field("mainAudioSource", &MyGameManager::mainAudioSource)
        .Field("effectsAudioSlider", &MyGameManager::effectsAudioSlider)
        .Operation("ChangeMusicVolume", &MyGameManager::ChangeMusicVolume)
        .Operation("ChangeEffectsVolume", &MyGameManager::ChangeEffectsVolume);
}

void MyGameManager::Start()
{
    // The sliders call back whether or not their value-changed lists are bound in the level (a
    // shared settings screen cannot know which of the two volume components it sits beside).
    if (Slider* music = mainAudioSlider.Get())
        music->onValueChanged.AddListener([this](const MessageArg&) { ChangeMusicVolume(); });
    if (Slider* effects = effectsAudioSlider.Get())
        effects->onValueChanged.AddListener([this](const MessageArg&) { ChangeEffectsVolume(); });
    mainAudioSource = volume_sliders::FindMusicSource(Context());
    volume = volume_sliders::StartSliders(Context(), mainAudioSlider.Get(), effectsAudioSlider.Get());
}

void MyGameManager::ChangeMusicVolume()
{
    volume_sliders::MusicChanged(Context(), mainAudioSlider.Get(), mainAudioSource.Get());
}

void MyGameManager::ChangeEffectsVolume()
{
    volume_sliders::EffectsChanged(Context(), effectsAudioSlider.Get());
}
