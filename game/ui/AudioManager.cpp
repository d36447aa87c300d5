/*
 * Keeps one music player alive across scene loads and starts its first clip at the stored volume.
 * The first Awake claims _instance; a later copy destroys its own object, and Start does nothing
 * for it. The volume_prefs helpers read and write the stored volumes and do without a service that
 * is absent.
 */
#include "game/ui/AudioManager.h"

#include "engine/audio/AudioService.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Engine.h"
#include "engine/platform/PreferencesService.h"

using namespace fs;

Ref<AudioManager> AudioManager::_instance;

namespace volume_prefs {

float Read(Engine& engine, const char* key, float defaultValue)
{
    PreferencesService* prefs = engine.Get<PreferencesService>();
    return prefs ? prefs->GetFloat(key, defaultValue) : defaultValue;
}

void Write(Engine& engine, const char* key, float value)
{
    if (PreferencesService* prefs = engine.Get<PreferencesService>())
        prefs->SetFloat(key, value);
}

void ApplyEffects(Engine& engine, float volume)
{
    if (AudioService* audio = engine.Get<AudioService>())
        audio->SetEffectsVolume(volume);
}

} // namespace volume_prefs

void AudioManager::Describe(TypeInfo<AudioManager>& t)
{
    t.Field("clips", &AudioManager::clips)
        .Field("Source", &AudioManager::Source)
        .Field("mainVolume", &AudioManager::mainVolume)
        .Static("_instance", &AudioManager::_instance)
        .Validate([](const AudioManager& m, ValidateContext& ctx) {
            if (m.clips.empty() || !m.clips.front())
                ctx.Error("clips", "the music player needs at least one clip");
            if (!m.Source.Get())
                ctx.Error("Source", "the music player needs its audio source");
        });
}

void AudioManager::Awake()
{
    // Three cases: no player yet, so this one takes the place; another holds it, so this object
    // goes; or the reference already points here, and only the marking to survive scene loads
    // remains.
    if (!_instance) {
        _instance = this;
        Context().GetScene().DontDestroyOnLoad(&Object());
    } else if (_instance.Get() != this) {
        Context().GetScene().Destroy(&Object());
    } else {
        Context().GetScene().DontDestroyOnLoad(&Object());
    }
}

void AudioManager::Start()
{
    // A copy on its way out must not touch the music that plays.
    if (_instance.Get() != this)
        return;
    mainVolume = volume_prefs::Read(Context(), volume_prefs::kMusicKey, volume_prefs::kMusicDefault);
    // Done before the check for source and clips, so the effects volume is applied even when no
    // music can play.
    volume_prefs::ApplyEffects(
        Context(), volume_prefs::Read(Context(), volume_prefs::kEffectsKey, volume_prefs::kEffectsDefault));
    AudioSource* source = Source.Get();
    if (!source || clips.empty())
        return;
    source->clip = clips.front();
    // Set before Play, so the music does not begin at the source's previous volume.
    source->SetVolume(mainVolume);
    source->Play();
}
