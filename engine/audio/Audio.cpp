/*
 * Plays sound effects and streamed music through SDL_mixer, and keeps the same bookkeeping on a
 * clock when no mixer is open. Clips, sources and music tracks live in maps keyed by ids, and a
 * source starts voices, each bound to one mixer channel. Setters on a source or the listener push
 * new volume and panning to the voices already playing. A limiter, the bus gain, scales voices
 * down as new ones start. Update has to be called regularly, since only there does the bus gain
 * rise again. One system may exist at a time, and the next can be created once its Impl is
 * destroyed.
 */
#include "engine/audio/Audio.h"

#include "engine/audio/ClipDecoder.h"
#include "engine/core/Log.h"
#include "engine/core/Storage.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <atomic>
#include <cassert>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <unordered_map>

namespace fs {

namespace {

// Only one system may drive SDL_mixer's one device.
std::atomic<bool> systemAlive{false};

// Gains closer than this count as equally loud when choosing a voice to steal.
constexpr float kSameLoudness = 1e-4f;

// Rounds to the nearest step, so 0.7 * 128 = 89.6 gives 90. Used for music, which the bus gain
// does not scale.
int ToMixVolume(float gain)
{
    return static_cast<int>(std::clamp(std::lround(gain * MIX_MAX_VOLUME), 0L, 128L));
}
// Rounded down, so that the volumes of a mix kept within its headroom never add up past it.
int ToMixVolumeDown(float gain)
{
    // Written as a negated test so that NaN also ends up as 0, along with zero and negative gains.
    // 0.7 goes on to give 89 here, not 90.
    if (!(gain > 0))
        return 0;
    return static_cast<int>(std::clamp(std::floor(gain * MIX_MAX_VOLUME), 0.0f, 128.0f));
}

// The share of full scale the sounds playing at once may add up to, and how fast the mix comes
// back up (per second of real time) once loud sounds have ended.
constexpr float kHeadroom = 0.9f;
// At 1.5 per second, a bus gain pulled down to 0.6 is back at 1 after about 0.27 seconds.
constexpr float kRecoverPerSecond = 1.5f;

// SDL_mixer takes panning as a byte per side, with 255 for full level: 0.5 * 255 = 127.5 rounds to
// 128.
int ToPanByte(float gain)
{
    return static_cast<int>(std::clamp(std::lround(gain * 255.0f), 0L, 255L));
}
// NaN and both infinities become 0 (silence), so no such value gets into the volumes that the
// gains and the bus load are computed from.
float Volume01(float v)
{
    return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f;
}

// A steady clock never jumps back with the system time. Its starting point is arbitrary, so only
// differences between two readings mean anything.
double SteadySeconds()
{
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

} // namespace

// The whole state of the system. The flags sdlAudio, mixerOpen and mixInit record what was really
// opened, and the destructor undoes just that. While mixerOpen is false no mixer call may be made,
// and clocks stand in for the channels.
struct AudioSystem::Impl
{
    // The sample buffer must live, at the same address, as long as the chunk. Without a mixer only
    // the name and the length are filled in and peak stays 1.
    struct Clip
    {
        std::string name;
        std::vector<std::uint8_t> samples; // owned here; the chunk only points at them
        Mix_Chunk* chunk = nullptr;
        double seconds = 0;
        float peak = 1; // 0..1: the loudest sample as a share of full scale
    };
    // The stream reads from bytes for as long as music exists, so the buffer must not change or be
    // freed before Mix_FreeMusic.
    struct Music
    {
        std::string name;
        std::vector<std::uint8_t> bytes; // streamed from while it plays
        Mix_Music* music = nullptr;
        double seconds = 0;
    };
    // Settings that voices are started from. Volume, position and falloff also reach voices
    // already playing, while clip and loop count only for the next Play.
    struct Source
    {
        AudioClipId clip;
        float volume = 1;
        bool loop = false;
        bool spatial = false;
        Vec3 position{0, 0, 0};
        AudioFalloff falloff;
    };
    // One sound in progress. A source can have many: at most one main voice from Play, plus its
    // one shots. It copies clip and loop at the start, so later changes to the source leave them
    // alone.
    struct Voice
    {
        std::uint64_t serial = 0; // grows with each voice: lower is older
        AudioSourceId source;
        AudioClipId clip;
        bool main = false;
        bool loop = false;
        float scale = 1;
        int channel = 0;
        // Times are in seconds of Now(). The played time is the end time minus started minus
        // pausedFor, where the end time is pausedAt during a pause.
        double started = 0, pausedAt = 0, pausedFor = 0;
        bool paused = false;
        // The gain before the limiter. Voice stealing and the bus load compare and add these, so
        // the limiter does not feed back into itself.
        float gain = 0;
        // What the mixer was last told, so that unchanged values are not sent again. -1 matches no
        // real value and forces the first send.
        int appliedVolume = -1, appliedLeft = -1, appliedRight = -1;
    };

    AudioSystemOptions options;
    AudioBackend backend = AudioBackend::None;
    std::string driver = "none";
    int sampleRate = 44100;
    Uint16 deviceFormat = AUDIO_S16SYS;
    int deviceChannels = 2;
    bool sdlAudio = false, mixerOpen = false, mixInit = false;
    // One counter serves clips, sources and music. It starts at 1, so 0 is not handed out unless
    // the counter wraps.
    std::uint32_t nextId = 1;
    std::unordered_map<std::uint32_t, Clip> clips;
    std::unordered_map<std::uint32_t, Source> sources;
    std::unordered_map<std::uint32_t, Music> musics;
    std::vector<Voice> voices;
    std::uint64_t nextSerial = 1;
    Vec3 listenerPosition{0, 0, 0};
    Quat listenerRotation = Identity();
    float effectsVolume = 1;
    // The limiter: every voice's volume is scaled by this, so that the loudest the sounds playing
    // could add up to (each at its gain times its clip's peak, and the music) stays within the
    // headroom. It drops at once when a sound starts and recovers over a fraction of a second.
    float busGain = 1;
    // Starts at 0, so the first UpdateBus may see a huge interval, which it cuts to one second.
    double busUpdated = 0;

    AudioMusicId currentMusic;
    bool musicLoop = true, musicPaused = false;
    double musicStarted = 0, musicPausedAt = 0, musicPausedFor = 0;
    float musicVolume = 1;

    ~Impl()
    {
        // Playback stops first, then music and chunks are freed while the mixer is still open, and
        // only then does the device close. The sample buffers themselves go with the maps, after
        // this body has run.
        if (mixerOpen) {
            Mix_HaltChannel(-1);
            Mix_HaltMusic();
            for (auto& [id, music] : musics)
                Mix_FreeMusic(music.music);
            for (auto& [id, clip] : clips)
                Mix_FreeChunk(clip.chunk);
            Mix_CloseAudio();
        }
        if (mixInit)
            Mix_Quit();
        if (sdlAudio)
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
        // Released last, so that a new system cannot be created while this one is still closing
        // the device.
        systemAlive = false;
    }

    // All timing goes through here, so a clock given in the options drives pauses, limiter
    // recovery and the end of sounds when no mixer is open.
    double Now() const { return options.clock ? options.clock() : SteadySeconds(); }

    bool TryOpen(const std::string& driverName, std::string& why)
    {
        // Override priority makes the requested driver win over the environment variable. The hint
        // is needed only during SDL_InitSubSystem and is reset straight after.
        if (!driverName.empty())
            SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, driverName.c_str(), SDL_HINT_OVERRIDE);
        const bool started = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
        if (!driverName.empty())
            SDL_ResetHint(SDL_HINT_AUDIODRIVER); // back to what the environment says
        if (!started) {
            why = SDL_GetError();
            return false;
        }
        // Frequency may follow the device; format and channels are converted by SDL so that
        // clips are converted once to one known layout.
        if (Mix_OpenAudioDevice(sampleRate, AUDIO_S16SYS, 2, std::clamp(options.bufferFrames, 256, 8192),
                                nullptr, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE) != 0) {
            why = Mix_GetError();
            // Balances the successful SDL_InitSubSystem above, so a second attempt with another
            // driver starts from a closed audio subsystem. The flags are still false, so the
            // destructor will not quit it again.
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            return false;
        }
        sdlAudio = true;
        mixerOpen = true;
        return true;
    }

    // Tries the wanted driver, then SDL's dummy driver, then gives up and leaves mixerOpen false.
    // None of these is an error for the caller: the system works on, silently, and the reason goes
    // to the log and to warning.
    void Open(std::string* warning)
    {
        sampleRate = std::clamp(options.sampleRate, 8000, 96000);
        if (!options.openDevice)
            return;
        std::string why;
        bool open = TryOpen(options.driver, why);
        // If the dummy driver was what failed, trying it again would gain nothing.
        if (!open && options.driver != "dummy") {
            const std::string message = "audio: no audio device (" + why + "); sound is silent";
            Log::Warning(message);
            if (warning)
                *warning = message;
            open = TryOpen("dummy", why);
        }
        if (!open) {
            const std::string message = "audio: SDL audio is unavailable (" + why + "); sound is silent";
            Log::Warning(message);
            if (warning)
                *warning = message;
            return;
        }
        // The device may have picked another frequency than asked for. Clips are converted to the
        // values read here, so they have to be known before any clip is loaded.
        int frequency = 0, channels = 0;
        Uint16 format = 0;
        Mix_QuerySpec(&frequency, &format, &channels);
        sampleRate = frequency;
        deviceFormat = format;
        deviceChannels = channels;
        // One channel per possible voice; StartVoice relies on this when it looks for a free
        // channel number.
        Mix_AllocateChannels(MaxVoices());
        mixInit = (Mix_Init(MIX_INIT_OGG) & MIX_INIT_OGG) != 0;
        if (!mixInit)
            Log::Warning(std::string("audio: Ogg music cannot be streamed: ") + Mix_GetError());
        const char* name = SDL_GetCurrentAudioDriver();
        driver = name ? name : "unknown";
        backend = driver == "dummy" ? AudioBackend::Dummy : AudioBackend::Device;
        // Filled only when still empty, so the message that no device was found survives the
        // fallback to the dummy driver.
        if (backend == AudioBackend::Dummy && warning && warning->empty())
            *warning = "audio: SDL's dummy driver: sound is silent";
    }

    int MaxVoices() const { return std::clamp(options.maxVoices, 1, 256); }

    Clip* FindClip(AudioClipId id)
    {
        auto it = clips.find(id.value);
        return it == clips.end() ? nullptr : &it->second;
    }
    const Clip* FindClip(AudioClipId id) const
    {
        auto it = clips.find(id.value);
        return it == clips.end() ? nullptr : &it->second;
    }
    Source* FindSource(AudioSourceId id)
    {
        auto it = sources.find(id.value);
        return it == sources.end() ? nullptr : &it->second;
    }
    const Source* FindSource(AudioSourceId id) const
    {
        auto it = sources.find(id.value);
        return it == sources.end() ? nullptr : &it->second;
    }

    // Tells whether a voice has come to its end. Mix_Playing also counts paused channels, so a
    // paused voice is not finished. Without a mixer the clock decides: started at 10 and paused at
    // 12, a voice stays at 2 seconds played however long the pause lasts. A voice that does not
    // loop and has lost its clip counts as finished.
    bool Finished(const Voice& v) const
    {
        if (mixerOpen)
            return Mix_Playing(v.channel) == 0;
        if (v.loop)
            return false;
        const Clip* clip = FindClip(v.clip);
        const double elapsed = (v.paused ? v.pausedAt : Now()) - v.started - v.pausedFor;
        return !clip || elapsed >= clip->seconds;
    }

    // Ended voices stay in the list until this runs, which is why the queries check Finished
    // themselves.
    void RetireFinished()
    {
        std::erase_if(voices, [&](const Voice& v) { return Finished(v); });
    }

    // Multiplies source volume, the one shot's scale, the effects volume and, for a spatial
    // source, the distance gain. The bus gain is left out on purpose; Apply adds it. Panning stays
    // at its default for a source that is not spatial.
    float GainOf(const Source& source, float scale, StereoGains& stereo) const
    {
        float gain = source.volume * scale * effectsVolume;
        stereo = StereoGains{};
        if (source.spatial) {
            const SpatialMix mix =
                ComputeSpatialMix(listenerPosition, listenerRotation, source.position, source.falloff);
            gain *= mix.gain;
            stereo = mix.stereo;
        }
        return gain;
    }

    // Recomputes a voice from its source and sends only what changed. The gain is stored even
    // without a mixer, because stealing and the bus load need it. The bus gain itself is not
    // recomputed here.
    void Apply(Voice& v)
    {
        const Source* source = FindSource(v.source);
        if (!source)
            return;
        StereoGains stereo;
        v.gain = GainOf(*source, v.scale, stereo);
        if (!mixerOpen)
            return;
        const int volume = ToMixVolumeDown(v.gain * busGain);
        if (volume != v.appliedVolume) {
            Mix_Volume(v.channel, volume);
            v.appliedVolume = volume;
        }
        const int left = ToPanByte(stereo.left), right = ToPanByte(stereo.right);
        if (left != v.appliedLeft || right != v.appliedRight) {
            Mix_SetPanning(v.channel, static_cast<Uint8>(left), static_cast<Uint8>(right));
            v.appliedLeft = left;
            v.appliedRight = right;
        }
    }

    void ApplySource(AudioSourceId id)
    {
        for (Voice& v : voices)
            if (v.source == id)
                Apply(v);
    }

    // An unknown clip counts as full scale, the cautious guess for the limiter.
    float PeakOf(AudioClipId id) const
    {
        const Clip* clip = FindClip(id);
        return clip ? clip->peak : 1.0f;
    }

    /// The bus gain that keeps everything playing, plus `extra` (a gain times a peak), within
    /// the headroom.
    float BusTarget(float extra) const
    {
        // Three voices at gain 1 with peak 0.5 give a load of 1.5 and so a bus gain of 0.9 / 1.5 =
        // 0.6. Paused voices and paused music still count, so resuming them adds no load that was
        // not already allowed for.
        float load = extra + (MusicSounding() ? musicVolume : 0.0f); // music: taken at full scale
        for (const Voice& v : voices)
            load += v.gain * PeakOf(v.clip);
        return load > kHeadroom ? kHeadroom / load : 1.0f;
    }

    // Every voice's volume depends on the bus gain, so a change has to be applied to all of them
    // at once.
    void SetBusGain(float gain)
    {
        if (gain == busGain)
            return;
        busGain = gain;
        for (Voice& v : voices)
            Apply(v);
    }

    // Goes down at once but up only by the recovery rate: from 0.6 towards 1, a tenth of a second
    // gives 0.6 + 1.5 * 0.1 = 0.75.
    void UpdateBus()
    {
        const double now = Now();
        // A clock that steps back counts as no time passed, and a long gap as one second at most.
        const float elapsed = static_cast<float>(std::clamp(now - busUpdated, 0.0, 1.0));
        busUpdated = now;
        const float target = BusTarget(0);
        SetBusGain(target <= busGain ? target : std::min(target, busGain + kRecoverPerSecond * elapsed));
    }

    // Halts the channel before forgetting the voice, since afterwards nothing would know that the
    // channel is in use. Later voices move down one index, so callers that stop several walk from
    // the end.
    void StopVoiceAt(std::size_t index)
    {
        if (mixerOpen)
            Mix_HaltChannel(voices[index].channel);
        voices.erase(voices.begin() + static_cast<std::ptrdiff_t>(index));
    }

    // Makes room in the list, picks a channel, lowers the bus and only then starts the sound. An
    // unknown source or clip starts nothing.
    void StartVoice(AudioSourceId sourceId, AudioClipId clipId, bool main, bool loop, float scale)
    {
        // Must come first: ended voices would otherwise use up the budget and hold their channels.
        RetireFinished();
        const Source* source = FindSource(sourceId);
        Clip* clip = FindClip(clipId);
        if (!source || !clip)
            return;
        StereoGains stereo;
        const float gain = GainOf(*source, scale, stereo);
        if (static_cast<int>(voices.size()) >= MaxVoices()) {
            // Over budget: the quietest voice makes way, the oldest of equally quiet ones; a
            // one shot quieter than everything playing is not started at all.
            std::size_t victim = 0;
            for (std::size_t i = 1; i < voices.size(); ++i) {
                const Voice& a = voices[i];
                const Voice& b = voices[victim];
                if (a.gain < b.gain - kSameLoudness ||
                    (std::abs(a.gain - b.gain) <= kSameLoudness && a.serial < b.serial))
                    victim = i;
            }
            // Loops always get a voice, since one turned away would stay missing. The test is on
            // loop, not main, so a sound from Play that does not loop can be refused too.
            if (!loop && gain < voices[victim].gain - kSameLoudness)
                return;
            StopVoiceAt(victim);
        }
        // The lowest number no voice holds: with 0, 1 and 3 taken it is 2. There are fewer voices
        // than MaxVoices() at this point, so the search ends within the allocated channels.
        int channel = 0;
        while (
            std::any_of(voices.begin(), voices.end(), [&](const Voice& v) { return v.channel == channel; }))
            ++channel;
        Voice v;
        v.serial = nextSerial++;
        v.source = sourceId;
        v.clip = clipId;
        v.main = main;
        v.loop = loop;
        v.scale = scale;
        v.channel = channel;
        v.started = Now();
        // The others make room before it starts.
        SetBusGain(std::min(busGain, BusTarget(gain * clip->peak)));
        if (mixerOpen) {
            // The volume is set before the sound starts so that it never begins too loud; panning
            // is an effect SDL_mixer drops when a channel ends, so it is set after.
            Mix_Volume(channel, ToMixVolumeDown(gain * busGain));
            // Remembered so that the Apply at the end does not send the same volume twice. The pan
            // values are still -1, so that call does send the panning.
            v.appliedVolume = ToMixVolumeDown(gain * busGain);
            // For channels the number is of repeats: -1 loops for ever and 0 plays once. On
            // failure the voice is never listed, and the bus gain lowered for it recovers through
            // Update.
            if (Mix_PlayChannel(channel, clip->chunk, loop ? -1 : 0) < 0) {
                Log::Warning("audio: cannot play '" + clip->name + "': " + Mix_GetError());
                return;
            }
        }
        voices.push_back(v);
        Apply(voices.back());
    }

    std::uint32_t NewId() { return nextId++; }

    // True while a track is under way, including while it is paused. Without a mixer the clock
    // decides, and a track that loops or has no known length goes on until it is stopped.
    bool MusicSounding() const
    {
        if (!currentMusic)
            return false;
        if (mixerOpen)
            return Mix_PlayingMusic() != 0;
        auto it = musics.find(currentMusic.value);
        if (it == musics.end())
            return false;
        if (musicLoop || it->second.seconds <= 0)
            return true;
        const double elapsed = (musicPaused ? musicPausedAt : Now()) - musicStarted - musicPausedFor;
        return elapsed < it->second.seconds;
    }
};

AudioSystem::AudioSystem() : impl(std::make_unique<Impl>()) {}
// Defined here, where Impl is a complete type, because the unique_ptr must be able to delete it.
AudioSystem::~AudioSystem() = default;

// The exchange claims the single slot in one atomic step, so two callers cannot both succeed. A
// second system trips the assert in debug builds and yields null otherwise. Failing to open a
// device still returns a working, silent system.
std::unique_ptr<AudioSystem> AudioSystem::Create(const AudioSystemOptions& options, std::string* warning)
{
    if (systemAlive.exchange(true)) {
        assert(false && "audio: only one AudioSystem may exist at a time");
        if (warning)
            *warning = "audio: an audio system exists already";
        return nullptr;
    }
    std::unique_ptr<AudioSystem> system(new AudioSystem());
    system->impl->options = options;
    system->impl->Open(warning);
    return system;
}

AudioBackend AudioSystem::Backend() const
{
    return impl->backend;
}
std::string AudioSystem::DriverName() const
{
    return impl->driver;
}
int AudioSystem::SampleRate() const
{
    return impl->sampleRate;
}
int AudioSystem::MaxVoices() const
{
    return impl->MaxVoices();
}

std::optional<AudioClipId> AudioSystem::LoadClip(const std::string& contentDir,
                                                 const std::string& relativePath, std::string* error)
{
    const std::string path = Storage::ResolveContentPath(contentDir, relativePath, "audio", error);
    if (path.empty())
        return std::nullopt;
    // The size limit goes to the read itself, and a file that fails for any reason gives the same
    // message.
    auto bytes = Storage::ReadFile(path, impl->options.maxClipFileBytes);
    if (!bytes) {
        if (error)
            *error = "audio: cannot read '" + relativePath + "' (missing, unreadable or over " +
                     std::to_string(impl->options.maxClipFileBytes) + " bytes)";
        return std::nullopt;
    }
    return LoadClipFromMemory(std::move(*bytes), relativePath, error);
}

std::optional<AudioClipId> AudioSystem::LoadClipFromMemory(std::vector<std::uint8_t> bytes,
                                                           std::string_view name, std::string* error)
{
    Impl& s = *impl;
    // Checked here as well because callers can pass bytes directly, without LoadClip.
    if (bytes.size() > s.options.maxClipFileBytes) {
        if (error)
            *error = "audio: '" + std::string(name) + "' is over " +
                     std::to_string(s.options.maxClipFileBytes) + " bytes";
        return std::nullopt;
    }
    // A limit that is NaN, infinite, zero or negative falls back to 300 seconds.
    const double maxSeconds = std::isfinite(s.options.maxClipSeconds) && s.options.maxClipSeconds > 0
                                  ? s.options.maxClipSeconds
                                  : 300.0;
    auto decoded = audio::DecodeClip(bytes, name, maxSeconds, error);
    if (!decoded)
        return std::nullopt;
    Impl::Clip clip;
    clip.name = std::string(name);
    clip.seconds = decoded->seconds;
    // Converting once to the device's own layout lets the mixer use the samples as they are.
    // Without a mixer they are dropped, and the length is enough for the clock.
    if (s.mixerOpen) {
        if (!audio::ConvertClip(*decoded, s.deviceFormat, s.deviceChannels, s.sampleRate, name, error))
            return std::nullopt;
        clip.samples = std::move(decoded->samples);
        // An empty clip gets one frame of zeros so that the chunk has a buffer to point at: for
        // 16-bit stereo, 16 / 8 * 2 = 4 bytes.
        if (clip.samples.empty())
            clip.samples.resize(static_cast<std::size_t>(SDL_AUDIO_BITSIZE(s.deviceFormat) / 8) *
                                s.deviceChannels);
        // Only 16-bit samples are measured; other formats keep peak 1, so the limiter takes them
        // as full scale. A loudest sample of 16384 gives about 0.5. Widening to int lets -32768 be
        // negated, and min brings its 32768 / 32767 back to 1.
        if (s.deviceFormat == AUDIO_S16SYS) {
            int loudest = 0;
            for (std::size_t i = 0; i + 1 < clip.samples.size(); i += 2) {
                std::int16_t sample;
                std::memcpy(&sample, clip.samples.data() + i, sizeof sample);
                loudest = std::max(loudest, std::abs(static_cast<int>(sample)));
            }
            clip.peak = std::min(1.0f, static_cast<float>(loudest) / 32767.0f);
        }
        // The chunk points into samples without copying. Moving the clip into the map below keeps
        // the vector's buffer, so the pointer stays good.
        clip.chunk = Mix_QuickLoad_RAW(clip.samples.data(), static_cast<Uint32>(clip.samples.size()));
        if (!clip.chunk) {
            if (error)
                *error = "audio: '" + std::string(name) + "' cannot be loaded: " + Mix_GetError();
            return std::nullopt;
        }
    }
    const std::uint32_t id = s.NewId();
    s.clips.emplace(id, std::move(clip));
    return AudioClipId{id};
}

// Voices are stopped before the chunk and its samples go, as the mixer may be reading them.
// Sources keep the old id, and playing it later finds no clip and starts nothing.
void AudioSystem::UnloadClip(AudioClipId clip)
{
    Impl& s = *impl;
    Impl::Clip* found = s.FindClip(clip);
    if (!found)
        return;
    for (std::size_t i = s.voices.size(); i-- > 0;)
        if (s.voices[i].clip == clip)
            s.StopVoiceAt(i);
    if (found->chunk)
        Mix_FreeChunk(found->chunk);
    s.clips.erase(clip.value);
}

double AudioSystem::ClipSeconds(AudioClipId clip) const
{
    const Impl::Clip* found = impl->FindClip(clip);
    return found ? found->seconds : 0.0;
}

AudioSourceId AudioSystem::CreateSource()
{
    const std::uint32_t id = impl->NewId();
    impl->sources.emplace(id, Impl::Source{});
    return AudioSourceId{id};
}

void AudioSystem::DestroySource(AudioSourceId source)
{
    // Voices left without their source could no longer be adjusted or stopped by id, so they end
    // first.
    Stop(source);
    impl->sources.erase(source.value);
}

void AudioSystem::SetClip(AudioSourceId source, AudioClipId clip)
{
    if (Impl::Source* s = impl->FindSource(source))
        s->clip = clip;
}

AudioClipId AudioSystem::Clip(AudioSourceId source) const
{
    const Impl::Source* s = impl->FindSource(source);
    return s ? s->clip : AudioClipId{};
}

void AudioSystem::SetVolume(AudioSourceId source, float volume)
{
    if (Impl::Source* s = impl->FindSource(source)) {
        s->volume = Volume01(volume);
        impl->ApplySource(source);
    }
}

float AudioSystem::Volume(AudioSourceId source) const
{
    const Impl::Source* s = impl->FindSource(source);
    return s ? s->volume : 0.0f;
}

void AudioSystem::SetLoop(AudioSourceId source, bool loop)
{
    if (Impl::Source* s = impl->FindSource(source))
        s->loop = loop;
}

void AudioSystem::SetSpatial(AudioSourceId source, bool spatial)
{
    if (Impl::Source* s = impl->FindSource(source)) {
        s->spatial = spatial;
        impl->ApplySource(source);
    }
}

void AudioSystem::SetPosition(AudioSourceId source, Vec3 position)
{
    if (Impl::Source* s = impl->FindSource(source)) {
        s->position = position;
        // Without spatial sound the position has no effect on the gain. It is stored all the same,
        // and SetSpatial applies it when switched on.
        if (s->spatial)
            impl->ApplySource(source);
    }
}

void AudioSystem::SetFalloff(AudioSourceId source, const AudioFalloff& falloff)
{
    if (Impl::Source* s = impl->FindSource(source)) {
        s->falloff = falloff;
        if (s->spatial)
            impl->ApplySource(source);
    }
}

// Restarts the source's main sound: the old main voice is stopped before the new one starts, while
// one shots play on.
void AudioSystem::Play(AudioSourceId source)
{
    Impl& s = *impl;
    const Impl::Source* found = s.FindSource(source);
    if (!found)
        return;
    for (std::size_t i = s.voices.size(); i-- > 0;)
        if (s.voices[i].source == source && s.voices[i].main)
            s.StopVoiceAt(i);
    s.StartVoice(source, found->clip, true, found->loop, 1);
}

// The scale is held to 0..1, so a one shot can be quieter than its source's volume but not louder.
void AudioSystem::PlayOneShot(AudioSourceId source, AudioClipId clip, float volumeScale)
{
    impl->StartVoice(source, clip, false, false, Volume01(volumeScale));
}

void AudioSystem::Stop(AudioSourceId source)
{
    Impl& s = *impl;
    for (std::size_t i = s.voices.size(); i-- > 0;)
        if (s.voices[i].source == source)
            s.StopVoiceAt(i);
}

void AudioSystem::Pause(AudioSourceId source)
{
    Impl& s = *impl;
    const double now = s.Now();
    for (Impl::Voice& v : s.voices) {
        // Voices already paused keep their first pausedAt, or the earlier part of the pause would
        // be counted as played. Sounds started after this call are not paused.
        if (v.source != source || v.paused || s.Finished(v))
            continue;
        v.paused = true;
        v.pausedAt = now;
        if (s.mixerOpen)
            Mix_Pause(v.channel);
    }
}

void AudioSystem::Resume(AudioSourceId source)
{
    Impl& s = *impl;
    const double now = s.Now();
    for (Impl::Voice& v : s.voices) {
        if (v.source != source || !v.paused)
            continue;
        v.paused = false;
        // Started at 10, paused at 12 and resumed at 15, a voice has pausedFor 3, so at 16 it has
        // played 16 - 10 - 3 = 3 seconds.
        v.pausedFor += now - v.pausedAt;
        if (s.mixerOpen)
            Mix_Resume(v.channel);
    }
}

// Looks at the main voice only; running one shots do not make a source count as playing.
// VoiceCount includes them, and paused voices too.
bool AudioSystem::IsPlaying(AudioSourceId source) const
{
    for (const Impl::Voice& v : impl->voices)
        if (v.source == source && v.main && !v.paused && !impl->Finished(v))
            return true;
    return false;
}

bool AudioSystem::IsPaused(AudioSourceId source) const
{
    for (const Impl::Voice& v : impl->voices)
        if (v.source == source && v.main && v.paused && !impl->Finished(v))
            return true;
    return false;
}

int AudioSystem::VoiceCount(AudioSourceId source) const
{
    return static_cast<int>(
        std::count_if(impl->voices.begin(), impl->voices.end(),
                      [&](const Impl::Voice& v) { return v.source == source && !impl->Finished(v); }));
}

int AudioSystem::VoiceCount() const
{
    return static_cast<int>(std::count_if(impl->voices.begin(), impl->voices.end(),
                                          [&](const Impl::Voice& v) { return !impl->Finished(v); }));
}

Vec3 AudioSystem::ListenerPosition() const
{
    return impl->listenerPosition;
}

void AudioSystem::SetListener(Vec3 position, Quat rotation)
{
    Impl& s = *impl;
    s.listenerPosition = position;
    s.listenerRotation = rotation;
    for (Impl::Voice& v : s.voices) {
        const Impl::Source* source = s.FindSource(v.source);
        if (source && source->spatial)
            s.Apply(v);
    }
}

// Scales every voice but not the music, which has its own volume.
void AudioSystem::SetEffectsVolume(float volume)
{
    Impl& s = *impl;
    s.effectsVolume = Volume01(volume);
    for (Impl::Voice& v : s.voices)
        s.Apply(v);
}

float AudioSystem::EffectsVolume() const
{
    return impl->effectsVolume;
}

std::optional<AudioMusicId> AudioSystem::LoadMusic(const std::string& contentDir,
                                                   const std::string& relativePath, std::string* error)
{
    const std::string path = Storage::ResolveContentPath(contentDir, relativePath, "audio", error);
    if (path.empty())
        return std::nullopt;
    auto bytes = Storage::ReadFile(path, impl->options.maxMusicFileBytes);
    if (!bytes) {
        if (error)
            *error = "audio: cannot read '" + relativePath + "' (missing, unreadable or over " +
                     std::to_string(impl->options.maxMusicFileBytes) + " bytes)";
        return std::nullopt;
    }
    return LoadMusicFromMemory(std::move(*bytes), relativePath, error);
}

std::optional<AudioMusicId> AudioSystem::LoadMusicFromMemory(std::vector<std::uint8_t> bytes,
                                                             std::string_view name, std::string* error)
{
    Impl& s = *impl;
    if (bytes.size() > s.options.maxMusicFileBytes) {
        if (error)
            *error = "audio: '" + std::string(name) + "' is over " +
                     std::to_string(s.options.maxMusicFileBytes) + " bytes";
        return std::nullopt;
    }
    const auto info = audio::ProbeSound(bytes, name, error);
    if (!info)
        return std::nullopt;
    const std::uint32_t id = s.NewId();
    // The bytes are put in their final place before the stream opens, because the stream reads
    // from them as it plays. References into an unordered_map stay valid when other entries are
    // added.
    Impl::Music& music = s.musics[id];
    music.name = std::string(name);
    music.bytes = std::move(bytes);
    music.seconds = info->seconds;
    if (s.mixerOpen) {
        // The final argument 1 below hands rw to SDL_mixer, which closes it, so it must not be
        // closed here.
        SDL_RWops* rw = SDL_RWFromConstMem(music.bytes.data(), static_cast<int>(music.bytes.size()));
        music.music =
            rw ? Mix_LoadMUSType_RW(rw, info->format == audio::SoundFormat::Wav ? MUS_WAV : MUS_OGG, 1)
               : nullptr;
        if (!music.music) {
            if (error)
                *error = "audio: '" + std::string(name) + "' cannot be streamed: " + Mix_GetError();
            s.musics.erase(id);
            return std::nullopt;
        }
    }
    return AudioMusicId{id};
}

void AudioSystem::UnloadMusic(AudioMusicId music)
{
    Impl& s = *impl;
    auto it = s.musics.find(music.value);
    if (it == s.musics.end())
        return;
    // Stopping clears currentMusic, so it never names a freed track. The bytes go last, after the
    // stream reading them has been freed.
    if (s.currentMusic == music)
        StopMusic();
    if (it->second.music)
        Mix_FreeMusic(it->second.music);
    s.musics.erase(it);
}

void AudioSystem::PlayMusic(AudioMusicId music, bool loop)
{
    Impl& s = *impl;
    auto it = s.musics.find(music.value);
    if (it == s.musics.end())
        return;
    // Asking for the track already under way does not restart it, only lifts a pause; the loop
    // argument is then ignored.
    if (s.currentMusic == music && s.MusicSounding()) {
        ResumeMusic();
        return;
    }
    if (s.mixerOpen) {
        Mix_VolumeMusic(ToMixVolume(s.musicVolume));
        // For music the number is of plays, unlike for channels: 1 plays once and -1 loops for
        // ever. The state below changes only once the mixer has accepted the track.
        if (Mix_PlayMusic(it->second.music, loop ? -1 : 1) != 0) {
            Log::Warning("audio: cannot play music '" + it->second.name + "': " + Mix_GetError());
            return;
        }
    }
    s.currentMusic = music;
    s.musicLoop = loop;
    s.musicPaused = false;
    s.musicStarted = s.Now();
    s.musicPausedFor = 0;
}

void AudioSystem::StopMusic()
{
    Impl& s = *impl;
    if (s.mixerOpen)
        Mix_HaltMusic();
    s.currentMusic = {};
    s.musicPaused = false;
}

void AudioSystem::PauseMusic()
{
    Impl& s = *impl;
    if (s.musicPaused || !s.MusicSounding())
        return;
    if (s.mixerOpen)
        Mix_PauseMusic();
    s.musicPaused = true;
    s.musicPausedAt = s.Now();
}

void AudioSystem::ResumeMusic()
{
    Impl& s = *impl;
    if (!s.musicPaused)
        return;
    if (s.mixerOpen)
        Mix_ResumeMusic();
    s.musicPaused = false;
    // Keeps the pause out of the played time that MusicSounding works out when there is no mixer.
    s.musicPausedFor += s.Now() - s.musicPausedAt;
}

// Takes effect at once on the music; the effects' bus gain takes account of it at the next Update
// or when a voice starts.
void AudioSystem::SetMusicVolume(float volume)
{
    impl->musicVolume = Volume01(volume);
    if (impl->mixerOpen)
        Mix_VolumeMusic(ToMixVolume(impl->musicVolume));
}

float AudioSystem::MusicVolume() const
{
    return impl->musicVolume;
}

bool AudioSystem::IsMusicPlaying() const
{
    return !impl->musicPaused && impl->MusicSounding();
}

// A track that has played to its end gives an empty id, though the stored one is not cleared. A
// paused track is still current.
AudioMusicId AudioSystem::CurrentMusic() const
{
    return impl->MusicSounding() ? impl->currentMusic : AudioMusicId{};
}

void AudioSystem::Update()
{
    // Ended voices leave first, so their load no longer holds the bus gain down.
    impl->RetireFinished();
    impl->UpdateBus();
}

} // namespace fs
