#pragma once
/// The engine's sound service: owns the audio device, loads clips for AudioClip assets once,
/// keeps spatial sources at their objects' places and the listener at the ears, and plays the one
/// music stream. Works with no device (silence).

#include "engine/core/Assets.h"
#include "engine/core/ServiceList.h"
#include "engine/core/Subsystem.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

namespace fs {

class AudioListener;
class AudioSystem;
class AudioSource;
class Engine;
class Scene;

class AudioService : public Subsystem
{
public:
    /// `openDevice` false gives a silent service that still keeps time (headless tests).
    AudioService(Engine& engine, bool openDevice);
    ~AudioService() override;

    void AfterUpdates(float deltaTime) override;
    void OnSceneUnloading(Scene& scene) override;

    /// The device's id of a clip asset, loaded on first use; 0 when it cannot be played.
    std::uint32_t ClipId(const AudioClip& clip);

    /// The music stream: a clip file played looping; asking for the track already playing lets
    /// it carry on. Volume 0..1.
    void PlayMusic(const std::shared_ptr<AudioClip>& track);
    void StopMusic();
    void SetMusicVolume(float volume);
    float MusicVolume() const;
    bool IsMusicPlaying() const;
    /// The asset path of the track playing (or paused); "" when none.
    const std::string& MusicTrack() const { return musicPlaying_; }
    /// 0..1, multiplies every sound effect.
    void SetEffectsVolume(float volume);
    float EffectsVolume() const;

    AudioSystem* System() { return system_.get(); }

    /// Told of every sound effect a source starts (Play or PlayOneShot; never the music), with the
    /// source and the clip, even when no device plays it: captions for the hard of hearing hang
    /// on this. It only listens; what plays is unchanged. One listener; an empty one clears it.
    using SoundListener = std::function<void(const AudioSource& source, const AudioClip& clip)>;
    void SetSoundListener(SoundListener listener) { soundListener_ = std::move(listener); }

private:
    friend class AudioSource;
    /// The device's source of one AudioSource.
    struct Voice
    {
        AudioSource* source = nullptr;
        std::uint32_t id = 0;
    };
    void Attach(AudioSource& source);
    void TellStarted(const AudioSource& source, const AudioClip& clip) const
    {
        if (soundListener_)
            soundListener_(source, clip);
    }

    /// The scene's first AudioListener, looked up again only when the scene's objects, their
    /// components or what is switched on have changed since the last look.
    AudioListener* Listener(Scene& scene);

    Engine& engine_;
    std::unique_ptr<AudioSystem> system_;
    AudioListener* listener_ = nullptr;
    std::uint64_t listenerStructure_ = 0;
    std::uint64_t listenerActivity_ = 0;
    ServiceList<Voice> voices_; ///< every AudioSource that has a source on the device
    std::map<std::string, std::uint32_t> clips_;
    std::map<std::string, std::uint32_t> music_;
    std::string musicPlaying_;
    SoundListener soundListener_;
};

} // namespace fs
