#pragma once
// The one music player of the run, on the object "Audio Manager": it survives scene loads, so the
// music carries on across them without restarting; a copy in a later scene removes itself.
// It plays the first of its clips at the volume kept in the preferences under "MainVolume".

#include "engine/core/Assets.h"
#include "engine/core/Component.h"

#include <memory>
#include <vector>

namespace fs {
class AudioSource;
}

class AudioManager : public fs::Component
{
public:
    static fs::Ref<AudioManager> _instance;
    static AudioManager* Instance() { return _instance.Get(); }

    /// Only the first is played.
    std::vector<std::shared_ptr<fs::AudioClip>> clips;
    fs::Ref<fs::AudioSource> Source;
    /// Run-time: the music volume read at start.
    float mainVolume = 1;

    void Awake() override;
    void Start() override;

    static void Describe(fs::TypeInfo<AudioManager>& t);
};

/// Preference keys of the volumes and their defaults.
namespace volume_prefs {
inline constexpr const char* kMusicKey = "MainVolume";
inline constexpr float kMusicDefault = 0.5f;
inline constexpr const char* kEffectsKey = "EffectsVolume";
inline constexpr float kEffectsDefault = 1.0f;

/// The stored value, or its default (also when the run has no preferences store).
float Read(fs::Engine& engine, const char* key, float defaultValue);
void Write(fs::Engine& engine, const char* key, float value);
/// Applies the effects volume to every sound but the music.
void ApplyEffects(fs::Engine& engine, float volume);
} // namespace volume_prefs
