// Sound components in a scene: sources play through the service, follow their objects, and the
// music carries on across requests for the same track.

#include "AudioTestSupport.h"

#include "engine/audio/AudioService.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"

#include <gtest/gtest.h>

#include <functional>

using namespace fs;

namespace {

// Gives each test a running engine with an AudioService and a temporary content folder that holds
// one good sound and one broken one. Components load clips through the engine's assets, so the
// tests cover the path from file to voice.
class AudioInScene : public ::testing::Test
{
protected:
    AudioInScene()
    {
        // The process id in the name keeps test processes that run at the same time out of each
        // other's folders.
        dir = std::filesystem::temp_directory_path() / ("flatshot-audio-scene-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir / "sound");
        auto wav = fs::testing::MakeWav(0.5);
        std::ofstream(dir / "sound" / "beep.wav", std::ios::binary)
            .write(reinterpret_cast<const char*>(wav.data()), static_cast<std::streamsize>(wav.size()));
        // Plain text under a .wav name, so the extension looks right but the content cannot be
        // decoded.
        std::ofstream(dir / "sound" / "broken.wav") << "not a sound";
        EngineConfig config;
        config.contentDir = dir.string();
        engine = std::make_unique<Engine>(config);
        service = engine->AddSubsystem(std::make_unique<AudioService>(*engine, false));
        Log::SetEcho(false);
    }
    ~AudioInScene() override
    {
        Log::SetEcho(true);
        // The engine is released by hand before its folder is deleted. Left to the normal
        // destruction of members, it would outlive the files it loads from.
        engine.reset();
        std::filesystem::remove_all(dir);
    }
    // The path is relative to the content folder, as in "sound/beep.wav".
    std::shared_ptr<AudioClip> Clip(const char* path) { return engine->Assets().Load<AudioClip>(path); }

    std::filesystem::path dir;
    std::unique_ptr<Engine> engine;
    // The service itself was handed to the engine, so this pointer is valid only as long as the
    // engine is.
    AudioService* service = nullptr;
};

TEST_F(AudioInScene, ASourcePlaysItsClipUntilItEnds)
{
    GameObject* o = engine->GetScene().CreateObject("Speaker");
    auto* source = o->AddComponent<AudioSource>();
    source->clip = Clip("sound/beep.wav");
    ASSERT_TRUE(source->clip);
    source->Play();
    EXPECT_TRUE(source->IsPlaying());
    // Forty frames of 0.02 s make 0.8 s, past the 0.5 s clip. The test does not sleep, so the end
    // has to follow from frame time.
    for (int i = 0; i < 40; ++i)
        engine->Frame(0.02);
    EXPECT_FALSE(source->IsPlaying()) << "half a second later it is over";
}

// Camera, first and later stand at x = 5, 1 and 2, so the listener position alone tells which of
// them is being used.
TEST_F(AudioInScene, TheEarsFollowTheFirstActiveListenerAndOtherwiseTheCamera)
{
    ASSERT_TRUE(service->System());
    Scene& scene = engine->GetScene();
    GameObject* camera = scene.CreateObject("Camera");
    camera->SetTag("MainCamera");
    camera->SetPosition({5, 0, 0});
    GameObject* first = scene.CreateObject("First ears");
    first->SetPosition({1, 0, 0});
    first->AddComponent<AudioListener>();
    GameObject* later = nullptr;
    // One step of the story: `make` changes the scene, and `ears` is where the listener must be
    // after the next frame.
    struct Change
    {
        const char* what;
        std::function<void()> make;
        Vec3 ears;
    };
    // The rows build on each other and cannot be reordered. The lambdas capture by reference, so
    // `later` is null until the third row creates it, and the rows after that see the new object.
    // Moving it under first leaves the ears at x = 2, so a change of parent keeps the place in the
    // world.
    const Change changes[] = {
        {"one listener", [] {}, {1, 0, 0}},
        {"switched off: the camera", [&] { first->SetActive(false); }, {5, 0, 0}},
        {"a second listener made",
         [&] {
             later = scene.CreateObject("Later ears");
             later->SetPosition({2, 0, 0});
             later->AddComponent<AudioListener>();
         },
         {2, 0, 0}},
        {"the first back on: it comes first", [&] { first->SetActive(true); }, {1, 0, 0}},
        {"the first one's listener removed",
         [&] { scene.Destroy(first->GetComponent<AudioListener>()); },
         {1, 0, 0}}, // it goes at the end of the frame
        {"a frame later", [] {}, {2, 0, 0}},
        {"the second moved under the first", [&] { later->SetParent(first); }, {2, 0, 0}},
        {"the first object switched off with it", [&] { first->SetActive(false); }, {5, 0, 0}},
    };
    for (const Change& c : changes) {
        SCOPED_TRACE(c.what);
        c.make();
        // The listener is read only after a full frame, which gives the service its chance to
        // follow the change.
        engine->Frame(0.02);
        EXPECT_EQ(service->System()->ListenerPosition(), c.ears);
    }
}

TEST_F(AudioInScene, DisablingASourceStopsItAndPlayOnAwakeStartsIt)
{
    GameObject* o = engine->GetScene().CreateObject("Speaker");
    // The object is switched off before the source is added, so the clip and playOnAwake are
    // already set when it first becomes active.
    o->SetActive(false);
    auto* source = o->AddComponent<AudioSource>();
    source->clip = Clip("sound/beep.wav");
    source->playOnAwake = true;
    o->SetActive(true);
    // No frame has run since SetActive, so the sound starts with the activation itself.
    EXPECT_TRUE(source->IsPlaying());
    o->SetActive(false);
    EXPECT_FALSE(source->IsPlaying());
}

TEST_F(AudioInScene, OneShotsOverlapAndABrokenClipIsSilentNotFatal)
{
    GameObject* o = engine->GetScene().CreateObject("Gun");
    auto* source = o->AddComponent<AudioSource>();
    source->PlayOneShot(Clip("sound/beep.wav"));
    source->PlayOneShot(Clip("sound/beep.wav"));
    EXPECT_EQ(service->System()->VoiceCount(), 2);
    // Neither the undecodable file nor a null clip may add a voice or disturb the two that are
    // playing, so the count stays at 2.
    source->PlayOneShot(Clip("sound/broken.wav"));
    source->PlayOneShot(nullptr);
    EXPECT_EQ(service->System()->VoiceCount(), 2);
}

TEST_F(AudioInScene, MusicCarriesOnWhenTheSameTrackIsAskedForAgain)
{
    auto track = Clip("sound/beep.wav");
    service->PlayMusic(track);
    EXPECT_TRUE(service->IsMusicPlaying());
    // Only 0.1 s of the 0.5 s track has passed, so the second request comes while it is still
    // playing.
    engine->Frame(0.1);
    service->PlayMusic(track);
    EXPECT_TRUE(service->IsMusicPlaying());
    service->SetMusicVolume(0.25f);
    EXPECT_FLOAT_EQ(service->MusicVolume(), 0.25f);
    service->StopMusic();
    EXPECT_FALSE(service->IsMusicPlaying());
}

} // namespace
