#pragma once
/// Sound: clips (WAV, OGG), sources that play them (looping or not, one shots over what plays),
/// sounds in the world that fade with distance and pan by direction, a sound-effects volume,
/// one music stream with its own volume, and a budget of voices.
///
/// With no audio device (headless runs, CI, SDL_AUDIODRIVER=dummy) the system plays silence:
/// every call works, clips are still checked and loaded, and playing / not playing is reported
/// as if the sound were heard.
///
/// Handles are plain numbers; 0 is "none". A handle whose clip, source or music was removed is
/// ignored by every call. Volumes are 0..1 (clamped). Distances are metres.
/// Everything runs on the main thread; only one AudioSystem may exist at a time.

#include "engine/core/Math.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fs {

// ---- The gain and pan maths, free of any device ----

enum class AudioRolloff
{
    Linear,  ///< straight down from full at minDistance to silent at maxDistance
    Inverse, ///< falls like minDistance / distance, bent to reach silence at maxDistance
};

struct AudioFalloff
{
    float minDistance = 1;  ///< metres; full volume up to here; > 0
    float maxDistance = 30; ///< metres; silent from here on; > minDistance
    AudioRolloff rolloff = AudioRolloff::Inverse;
};

/// The volume factor 0..1 of a sound `distance` metres away. Bad falloff values (not finite,
/// min <= 0, max <= min) are brought into range.
float DistanceGain(float distance, const AudioFalloff& falloff);

/// Where a sound at `source` sits for a listener at `listenerPosition` with `listenerRotation`:
/// -1 fully left, 0 ahead or behind (or at the listener), +1 fully right. The listener's right
/// is +x of its rotation (left-handed world: looking along +z, +x is to the right).
float StereoPan(Vec3 listenerPosition, Quat listenerRotation, Vec3 source);

struct StereoGains
{
    float left = 1, right = 1; ///< 0..1 each
};

/// Constant-power panning scaled so that the centre plays both sides at full: pan 0 gives
/// (1, 1), +1 gives (0, 1), -1 gives (1, 0). `pan` is clamped to [-1, 1].
StereoGains PanGains(float pan);

struct SpatialMix
{
    float gain = 1; ///< distance factor 0..1
    float pan = 0;  ///< -1..1
    StereoGains stereo;
};

SpatialMix ComputeSpatialMix(Vec3 listenerPosition, Quat listenerRotation, Vec3 source,
                             const AudioFalloff& falloff);

// ---- The audio system ----

struct AudioClipId
{
    std::uint32_t value = 0;
    explicit operator bool() const { return value != 0; }
    friend bool operator==(AudioClipId, AudioClipId) = default;
};

struct AudioSourceId
{
    std::uint32_t value = 0;
    explicit operator bool() const { return value != 0; }
    friend bool operator==(AudioSourceId, AudioSourceId) = default;
};

struct AudioMusicId
{
    std::uint32_t value = 0;
    explicit operator bool() const { return value != 0; }
    friend bool operator==(AudioMusicId, AudioMusicId) = default;
};

enum class AudioBackend
{
    Device, ///< a real audio device
    Dummy,  ///< SDL's silent device: everything is mixed, nothing is heard
    None,   ///< no SDL audio at all: clips are checked, playing time is kept by the clock
};

struct AudioSystemOptions
{
    /// SDL audio driver to ask for ("pulseaudio", "alsa", "dummy"); empty: SDL's own choice,
    /// which honours SDL_AUDIODRIVER. When it cannot open, SDL's dummy driver is used.
    std::string driver;
    bool openDevice = true;  ///< false: AudioBackend::None from the start
    int sampleRate = 44100;  ///< Hz, clamped to [8000, 96000]
    int bufferFrames = 1024; ///< device buffer, clamped to [256, 8192]
    int maxVoices = 32;      ///< sounds at once, clamped to [1, 256]; more steal the quietest
    std::size_t maxClipFileBytes = 32u << 20;
    std::size_t maxMusicFileBytes = 64u << 20;
    double maxClipSeconds = 300; ///< longer clips are refused (they are decoded whole); use music
    /// Seconds, for AudioBackend::None; default: a steady clock. Tests pass their own.
    std::function<double()> clock;
};

class AudioSystem
{
public:
    /// Opens the device (only SDL's audio subsystem is started). Never fails for want of a device;
    /// `warning`, when given, says why sound is silent. Null only when another AudioSystem exists.
    static std::unique_ptr<AudioSystem> Create(const AudioSystemOptions& options = {},
                                               std::string* warning = nullptr);
    ~AudioSystem();
    AudioSystem(const AudioSystem&) = delete;
    AudioSystem& operator=(const AudioSystem&) = delete;

    AudioBackend Backend() const;
    std::string DriverName() const; ///< "pulseaudio", "dummy", "none", ...
    int SampleRate() const;         ///< Hz the device mixes at
    int MaxVoices() const;

    /// Reads a WAV or OGG clip at `relativePath` inside `contentDir` and decodes it whole.
    /// Refused with `error` set ("audio: ..."): paths leaving the folder, missing or unreadable
    /// files, files over maxClipFileBytes, other formats, damaged files, clips over maxClipSeconds.
    std::optional<AudioClipId> LoadClip(const std::string& contentDir, const std::string& relativePath,
                                        std::string* error = nullptr);
    /// The same from bytes in memory; `name` is for messages.
    std::optional<AudioClipId> LoadClipFromMemory(std::vector<std::uint8_t> bytes, std::string_view name,
                                                  std::string* error = nullptr);
    /// Stops everything playing the clip and frees it.
    void UnloadClip(AudioClipId clip);
    /// Length in seconds; 0 for an unknown clip.
    double ClipSeconds(AudioClipId clip) const;

    AudioSourceId CreateSource();
    /// Stops the source's sounds and forgets it.
    void DestroySource(AudioSourceId source);
    void SetClip(AudioSourceId source, AudioClipId clip);
    AudioClipId Clip(AudioSourceId source) const;
    void SetVolume(AudioSourceId source, float volume);
    float Volume(AudioSourceId source) const;
    /// Applies to the next Play.
    void SetLoop(AudioSourceId source, bool loop);
    /// A spatial source fades with distance and pans; a flat one (the default) plays as it is.
    void SetSpatial(AudioSourceId source, bool spatial);
    void SetPosition(AudioSourceId source, Vec3 position);
    void SetFalloff(AudioSourceId source, const AudioFalloff& falloff);

    /// Plays the source's clip from the start (again, if it was playing).
    void Play(AudioSourceId source);
    /// Plays `clip` once over whatever the source plays; several may overlap. `volumeScale` 0..1
    /// multiplies the source's volume.
    void PlayOneShot(AudioSourceId source, AudioClipId clip, float volumeScale = 1);
    /// Stops the clip and the one shots of the source.
    void Stop(AudioSourceId source);
    /// Pauses the clip and the one shots of the source; Resume carries on where they were.
    void Pause(AudioSourceId source);
    void Resume(AudioSourceId source);
    /// The source's own clip is sounding (started, not finished, not stopped, not paused).
    bool IsPlaying(AudioSourceId source) const;
    bool IsPaused(AudioSourceId source) const;
    /// Sounds of the source still going (its clip and one shots), paused ones included.
    int VoiceCount(AudioSourceId source) const;
    /// Sounds of all sources still going.
    int VoiceCount() const;

    /// The ears: position in metres and rotation (looking along its +z, +x to the right).
    void SetListener(Vec3 position, Quat rotation);
    Vec3 ListenerPosition() const;
    /// Multiplies every source's volume (not the music's).
    void SetEffectsVolume(float volume);
    float EffectsVolume() const;

    /// Reads a WAV or OGG music file, streamed while it plays. Refused like LoadClip, with
    /// maxMusicFileBytes as the size limit and no length limit.
    std::optional<AudioMusicId> LoadMusic(const std::string& contentDir, const std::string& relativePath,
                                          std::string* error = nullptr);
    std::optional<AudioMusicId> LoadMusicFromMemory(std::vector<std::uint8_t> bytes, std::string_view name,
                                                    std::string* error = nullptr);
    /// Stops it first if it is the music playing.
    void UnloadMusic(AudioMusicId music);
    /// Plays `music` (looping by default). If it is already the music playing it carries on,
    /// not restarted (a paused one resumes), so that scenes can each ask for their track.
    void PlayMusic(AudioMusicId music, bool loop = true);
    void StopMusic();
    void PauseMusic();
    void ResumeMusic();
    void SetMusicVolume(float volume);
    float MusicVolume() const;
    bool IsMusicPlaying() const;
    /// The music started last and not stopped since (playing or paused); none otherwise.
    AudioMusicId CurrentMusic() const;

    /// Once a frame: frees the voices of finished sounds and lets the limiter recover.
    /// The limiter keeps the mix within 90% of full scale however many sounds play at once: every
    /// sound's volume is scaled down together as soon as the sounds playing (each at its volume
    /// times its clip's loudest sample, and the music) could add up to more, and comes back up over
    /// about two thirds of a second once they have ended.
    void Update();

private:
    AudioSystem();
    struct Impl;
    std::unique_ptr<Impl> impl;
};

} // namespace fs
