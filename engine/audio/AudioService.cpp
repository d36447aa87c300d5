/*
 * Connects the engine's scene to the one AudioSystem. Clips and music are loaded on first use and
 * remembered by asset path, with id 0 standing for one that failed to load. After the updates of a
 * frame the listener is placed first, then the spatial sources that moved, and last the system
 * does its own upkeep. When another AudioSystem is already open, system_ stays null and the calls
 * here do nothing or return a fixed value.
 */
#include "engine/audio/AudioService.h"

#include "engine/audio/Audio.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"

namespace fs {

AudioService::AudioService(Engine& engine, bool openDevice) : engine_(engine)
{
    AudioSystemOptions options;
    options.openDevice = openDevice;
    if (!openDevice) {
        Engine* e = &engine;
        // With no device, playing time follows the engine's own clock, so sounds end in step with
        // engine time.
        options.clock = [e] { return e->GetTime().realtimeSinceStartup; };
    }
    std::string warning;
    system_ = AudioSystem::Create(options, &warning);
    if (!warning.empty())
        Log::Warning(warning);
    if (!system_)
        Log::Warning("audio: no sound this run (another sound system is open)");
    // Runs when a voice leaves the list and frees its device source. The voice carries its own
    // copy of the id, so this does not read the AudioSource.
    voices_.onLeave = [this](Voice& v) {
        if (system_)
            system_->DestroySource(AudioSourceId{v.id});
    };
}

void AudioService::Attach(AudioSource& source)
{
    // The id is copied into the voice here, so source_ must be set before this call.
    voices_.Join(source.link_, {&source, source.source_});
}

AudioService::~AudioService() = default;

std::uint32_t AudioService::ClipId(const AudioClip& clip)
{
    if (!system_)
        return 0;
    auto it = clips_.find(clip.path);
    if (it != clips_.end())
        return it->second;
    std::string error;
    std::uint32_t id = 0;
    if (auto c = system_->LoadClip(engine_.Config().contentDir, clip.path, &error))
        id = c->value;
    else
        Log::Warning(error);
    // A clip that cannot be played is remembered as such, so the warning comes once.
    clips_[clip.path] = id;
    return id;
}

void AudioService::AfterUpdates(float)
{
    if (!system_)
        return;
    Scene& scene = engine_.GetScene();
    GameObject* ears = nullptr;
    if (AudioListener* l = Listener(scene))
        ears = &l->Object();
    else
        ears = scene.FindWithTag("MainCamera");
    if (ears)
        system_->SetListener(ears->Position(), ears->Rotation());
    for (const Voice& v : voices_) {
        AudioSource& s = *v.source;
        const GameObject& o = s.Object();
        // The stored version is left alone while the object is inactive, so a move made in that
        // time is still noticed once it is active again.
        if (!s.spatial || o.TransformVersion() == s.positionVersion_ || !o.ActiveInHierarchy())
            continue;
        system_->SetPosition(AudioSourceId{v.id}, o.Position());
        s.positionVersion_ = o.TransformVersion();
    }
    system_->Update();
}

AudioListener* AudioService::Listener(Scene& scene)
{
    // Walking the whole scene for it every frame costs thousands of type checks in a big level.
    if (scene.StructureVersion() != listenerStructure_ || scene.ActivityVersion() != listenerActivity_) {
        listener_ = scene.FindComponent<AudioListener>();
        listenerStructure_ = scene.StructureVersion();
        listenerActivity_ = scene.ActivityVersion();
    }
    return listener_;
}

void AudioService::OnSceneUnloading(Scene&) {}

void AudioService::PlayMusic(const std::shared_ptr<AudioClip>& track)
{
    if (!system_ || !track)
        return;
    auto it = music_.find(track->path);
    if (it == music_.end()) {
        std::string error;
        std::uint32_t id = 0;
        if (auto m = system_->LoadMusic(engine_.Config().contentDir, track->path, &error))
            id = m->value;
        else
            Log::Warning(error);
        // A failed load is stored as 0, so later requests neither read the file again nor repeat
        // the warning.
        it = music_.emplace(track->path, id).first;
    }
    // Leaves the track already playing, and its name in musicPlaying_, untouched.
    // AudioSource::Play compares that name to learn whether its request took effect.
    if (it->second == 0)
        return;
    system_->PlayMusic(AudioMusicId{it->second}, true);
    musicPlaying_ = track->path;
}

void AudioService::StopMusic()
{
    if (system_)
        system_->StopMusic();
    musicPlaying_.clear();
}

void AudioService::SetMusicVolume(float volume)
{
    if (system_)
        system_->SetMusicVolume(volume);
}

float AudioService::MusicVolume() const
{
    return system_ ? system_->MusicVolume() : 0;
}

bool AudioService::IsMusicPlaying() const
{
    return system_ && system_->IsMusicPlaying();
}

void AudioService::SetEffectsVolume(float volume)
{
    if (system_)
        system_->SetEffectsVolume(volume);
}

float AudioService::EffectsVolume() const
{
    return system_ ? system_->EffectsVolume() : 1;
}

} // namespace fs
