/*
 * Lets a scene object play a clip either as a sound effect or, with music set, through the
 * service's single music stream. Effects use a device source that is created at the first play and
 * kept until OnDestroy; each play first copies the component's fields onto it. The music stream is
 * shared by all sources, so playsMusic_ and the service's track path together tell whether this
 * one still holds it.
 */
#include "engine/audio/AudioSource.h"

#include "engine/audio/Audio.h"
#include "engine/audio/AudioService.h"
#include "engine/core/Engine.h"
#include "engine/core/TypeRegistry.h"

namespace fs {

void AudioSource::Describe(TypeInfo<AudioSource>& t)
{
    t.Field("clip", &AudioSource::clip)
        .Field("volume", &AudioSource::volume)
        .Field("loop", &AudioSource::loop)
        .Field("playOnAwake", &AudioSource::playOnAwake)
        .Field("spatial", &AudioSource::spatial)
        .Field("minDistance", &AudioSource::minDistance)
        .Field("maxDistance", &AudioSource::maxDistance)
        .Field("music", &AudioSource::music)
        .Operation("Play", &AudioSource::Play)
        .Operation("Stop", &AudioSource::Stop);
}

void AudioListener::Describe(TypeInfo<AudioListener>&) {}

void RegisterAudioTypes()
{
    TypeRegistry::Global().Register<AudioSource>("AudioSource");
    TypeRegistry::Global().Register<AudioListener>("AudioListener");
}

AudioService* AudioSource::Service() const
{
    return Context().Get<AudioService>();
}

// Gets the device source ready for a play and returns false when there is none to use. Fields
// changed directly since the last play, such as loop or minDistance, reach the device here.
bool AudioSource::EnsureSource()
{
    AudioService* s = Service();
    if (!s || !s->System())
        return false;
    AudioSystem& sys = *s->System();
    if (source_ == 0) {
        source_ = sys.CreateSource().value;
        if (source_ != 0)
            s->Attach(*this);
    }
    AudioSourceId id{source_};
    sys.SetVolume(id, volume);
    sys.SetLoop(id, loop);
    sys.SetSpatial(id, spatial);
    AudioFalloff falloff;
    falloff.minDistance = minDistance;
    falloff.maxDistance = maxDistance;
    sys.SetFalloff(id, falloff);
    sys.SetPosition(id, Object().Position());
    // Marks this position as sent, so AudioService::AfterUpdates skips the source until its object
    // moves again.
    positionVersion_ = Object().TransformVersion();
    return source_ != 0;
}

void AudioSource::OnEnable()
{
    // Runs on every enable, so a source switched off and on again starts its clip from the
    // beginning.
    if (playOnAwake && clip)
        Play();
}

void AudioSource::OnDisable()
{
    Stop();
}

void AudioSource::OnDestroy()
{
    // Leaving the list destroys the device source through the service's onLeave. Clearing the id
    // afterwards keeps later calls from using it.
    link_.Leave(); // the service lets go of the source
    source_ = 0;
}

void AudioSource::Play()
{
    if (music) {
        AudioService* s = Service();
        if (!clip || !s)
            return;
        s->PlayMusic(clip);
        s->SetMusicVolume(volume);
        // False when the track could not be loaded, since the service then keeps the previous
        // track's path.
        playsMusic_ = s->MusicTrack() == clip->path;
        return;
    }
    if (!clip)
        return;
    // Told before the device is looked at, so that captions appear even when nothing can be heard.
    if (AudioService* s = Service())
        s->TellStarted(*this, *clip);
    if (!EnsureSource())
        return;
    AudioSystem& sys = *Service()->System();
    std::uint32_t c = Service()->ClipId(*clip);
    if (c == 0)
        return;
    sys.SetClip(AudioSourceId{source_}, AudioClipId{c});
    sys.Play(AudioSourceId{source_});
}

void AudioSource::Stop()
{
    // Tests playsMusic_ rather than music, so a stream started earlier is still stopped if the
    // music field was changed since.
    if (playsMusic_) {
        playsMusic_ = false;
        AudioService* s = Service();
        // Another source may have started a different track in the meantime; that one is left
        // playing.
        if (s && clip && s->MusicTrack() == clip->path)
            s->StopMusic();
        return;
    }
    if (source_ != 0)
        if (AudioService* s = Service(); s && s->System())
            s->System()->Stop(AudioSourceId{source_});
}

void AudioSource::PlayOneShot(const std::shared_ptr<AudioClip>& oneShot, float volumeScale)
{
    if (!oneShot)
        return;
    if (AudioService* s = Service())
        s->TellStarted(*this, *oneShot);
    if (!EnsureSource())
        return;
    // The clip is passed along with the call and not set on the source, so the source's own clip
    // keeps playing underneath.
    std::uint32_t c = Service()->ClipId(*oneShot);
    if (c != 0)
        Service()->System()->PlayOneShot(AudioSourceId{source_}, AudioClipId{c}, volumeScale);
}

bool AudioSource::IsPlaying() const
{
    if (music) {
        AudioService* s = Service();
        return playsMusic_ && s && clip && s->MusicTrack() == clip->path && s->IsMusicPlaying();
    }
    if (source_ == 0)
        return false;
    AudioService* s = Service();
    return s && s->System() && s->System()->IsPlaying(AudioSourceId{source_});
}

void AudioSource::SetVolume(float newVolume)
{
    // Kept in the field even when nothing is playing, because the next play copies it to the
    // device.
    volume = newVolume;
    AudioService* s = Service();
    if (!s)
        return;
    if (music) {
        // The music volume belongs to the shared stream, so a source whose track is not playing
        // must not change it.
        if (IsPlaying())
            s->SetMusicVolume(volume);
    } else if (source_ != 0 && s->System()) {
        s->System()->SetVolume(AudioSourceId{source_}, volume);
    }
}

} // namespace fs
