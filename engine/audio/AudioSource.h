#pragma once
/// Sound components: a source plays clips from its object (fading with distance and panned when
/// spatial), the listener is where the ears are (by default the camera tagged "MainCamera").

#include "engine/core/Assets.h"
#include "engine/core/Component.h"
#include "engine/core/ServiceList.h"

#include <memory>

namespace fs {

class AudioService;

class AudioSource : public Component
{
public:
    std::shared_ptr<AudioClip> clip;
    /// 0..1.
    float volume = 1;
    bool loop = false;
    bool playOnAwake = false;
    /// Spatial sounds fade between minDistance and maxDistance (metres) and pan by direction.
    bool spatial = true;
    float minDistance = 1;
    float maxDistance = 40;
    /// Plays `clip` as the music stream: streamed from the file, at the music volume (`volume`),
    /// never scaled by the effects volume, and carried on, not restarted, when asked again for
    /// the track that already plays. Not spatial.
    bool music = false;

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

    /// Plays `clip` from the start.
    void Play();
    void Stop();
    /// Plays a clip once over whatever plays; several overlap. `volumeScale` 0..1.
    void PlayOneShot(const std::shared_ptr<AudioClip>& oneShot, float volumeScale = 1);
    bool IsPlaying() const;
    /// Sets `volume` and applies it at once to what plays.
    void SetVolume(float newVolume);

    static void Describe(TypeInfo<AudioSource>& t);

private:
    friend class AudioService;
    AudioService* Service() const;
    bool EnsureSource();
    std::uint32_t source_ = 0;
    std::uint32_t positionVersion_ = 0;
    ServiceLink link_; ///< on the service's list while it has a source there
    bool playsMusic_ = false; // this source started the music stream now playing
};

/// Marks where the ears are; without one, the main camera hears.
class AudioListener : public Component
{
public:
    static void Describe(TypeInfo<AudioListener>& t);
};

void RegisterAudioTypes();

} // namespace fs
