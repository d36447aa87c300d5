/*
 * Carries volumes between the stored preferences, the sliders and the audio. StartSliders reads
 * both stored values into the sliders, and the two change handlers write a slider's new value back
 * and apply it. A null slider or source skips just the work that needs it.
 */
#include "game/ui/VolumeSliders.h"

#include "engine/audio/AudioSource.h"
#include "engine/core/Engine.h"
#include "engine/ui/UI.h"
#include "game/ui/AudioManager.h"

using namespace fs;

namespace volume_sliders {

AudioSource* FindMusicSource(Engine& engine)
{
    GameObject* player = engine.GetScene().Find("Audio Manager");
    return player ? player->GetComponent<AudioSource>() : nullptr;
}

float StartSliders(Engine& engine, Slider* music, Slider* effects)
{
    const float musicVolume =
        volume_prefs::Read(engine, volume_prefs::kMusicKey, volume_prefs::kMusicDefault);
    const float effectsVolume =
        volume_prefs::Read(engine, volume_prefs::kEffectsKey, volume_prefs::kEffectsDefault);
    // Applied directly, because a slider already at this value fires no change, and there may be
    // no slider at all.
    volume_prefs::ApplyEffects(engine, effectsVolume);
    if (music)
        music->SetValue(musicVolume);
    if (effects)
        effects->SetValue(effectsVolume);
    return musicVolume;
}

void MusicChanged(Engine& engine, Slider* music, AudioSource* source)
{
    if (!music)
        return;
    volume_prefs::Write(engine, volume_prefs::kMusicKey, music->value);
    // The preference is stored even when there is no source to turn up or down.
    if (source)
        source->SetVolume(music->value);
}

void EffectsChanged(Engine& engine, Slider* effects)
{
    if (!effects)
        return;
    volume_prefs::Write(engine, volume_prefs::kEffectsKey, effects->value);
    volume_prefs::ApplyEffects(engine, effects->value);
}

} // namespace volume_sliders
