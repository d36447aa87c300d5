// Sources, one shots, the voice budget and music, on SDL's dummy device (real mixing, no sound)
// and with no device at all (a clock the test moves).

#include "AudioTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <thread>

namespace {

using fs::testing::MakeOgg;
using fs::testing::MakeWav;
using fs::testing::ManualClock;

// Calls Update until `done` holds or `seconds` of real time pass.
template <typename Done> bool WaitFor(fs::AudioSystem& audio, double seconds, Done done)
{
    // The deadline uses steady_clock, so a change to the wall clock during a run can neither cut
    // the wait short nor stretch it.
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
        // Update comes before the check, so `done` judges the state the system has just refreshed.
        // The short sleep below keeps the loop from spinning while real time passes.
        audio.Update();
        if (done())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // One last look after the deadline, with no further Update, catches a condition that came true
    // during the final sleep. A caller that expects false therefore learns that the condition
    // failed at each check for the whole time.
    return done();
}

// The clip goes through its full life in real time: set, started, counted as one voice, then gone
// without a Stop. SetClip alone must not start it, which is why IsPlaying is checked before Play
// as well as after.
TEST(AudioPlayback, TheDummyDevicePlaysAClipToItsEnd)
{
    std::string warning;
    auto audio = fs::AudioSystem::Create(fs::testing::DummyDevice(), &warning);
    ASSERT_TRUE(audio);
    EXPECT_EQ(audio->Backend(), fs::AudioBackend::Dummy);
    EXPECT_EQ(audio->DriverName(), "dummy");
    EXPECT_GT(audio->SampleRate(), 0);
    EXPECT_FALSE(warning.empty()) << "the caller is told that sound is silent";

    const auto clip = audio->LoadClipFromMemory(MakeWav(0.1), "beep.wav");
    ASSERT_TRUE(clip);
    const fs::AudioSourceId source = audio->CreateSource();
    audio->SetClip(source, *clip);
    EXPECT_FALSE(audio->IsPlaying(source));
    audio->Play(source);
    EXPECT_TRUE(audio->IsPlaying(source));
    EXPECT_EQ(audio->VoiceCount(), 1);
    // The 3 s are only a ceiling. WaitFor returns as soon as the 0.1 s clip has ended, and the
    // rest is slack for a slow machine.
    EXPECT_TRUE(WaitFor(*audio, 3.0, [&] { return !audio->IsPlaying(source); })) << "a 0.1 s clip ends";
    EXPECT_EQ(audio->VoiceCount(), 0);
}

// A driver name that SDL does not know must not make Create fail. The caller still gets a system
// that loads and plays clips, now on the dummy backend, and the reason arrives in the warning.
TEST(AudioPlayback, ADeviceThatCannotOpenFallsBackToSilence)
{
    fs::AudioSystemOptions options;
    options.driver = "no-such-driver";
    std::string warning;
    auto audio = fs::AudioSystem::Create(options, &warning);
    ASSERT_TRUE(audio);
    EXPECT_EQ(audio->Backend(), fs::AudioBackend::Dummy);
    // Searching backwards from position 0 can match only at the very start, so this is a "begins
    // with" test: 0 means the prefix is there, npos means it is not.
    EXPECT_EQ(warning.rfind("audio: no audio device", 0), 0u) << warning;
    const auto clip = audio->LoadClipFromMemory(MakeWav(0.05), "tick.wav");
    ASSERT_TRUE(clip);
    const fs::AudioSourceId source = audio->CreateSource();
    audio->PlayOneShot(source, *clip);
    // Counted straight after the start, since a 0.05 s clip soon runs out.
    EXPECT_EQ(audio->VoiceCount(source), 1);
}

TEST(AudioPlayback, LoopsPlayUntilStoppedAndPauseHoldsThem)
{
    auto audio = fs::AudioSystem::Create(fs::testing::DummyDevice());
    const auto clip = audio->LoadClipFromMemory(MakeOgg(0.05), "hum.ogg");
    ASSERT_TRUE(clip);
    const fs::AudioSourceId source = audio->CreateSource();
    audio->SetClip(source, *clip);
    audio->SetLoop(source, true);
    audio->Play(source);
    // In 0.3 s the 0.05 s clip passes about six times. Without the loop flag it would end after
    // the first pass and WaitFor would return true early.
    EXPECT_FALSE(WaitFor(*audio, 0.3, [&] { return !audio->IsPlaying(source); })) << "a loop keeps playing";

    audio->Pause(source);
    EXPECT_FALSE(audio->IsPlaying(source));
    EXPECT_TRUE(audio->IsPaused(source));
    // A paused source counts as not playing, yet it still holds its voice. Only Stop, further
    // down, brings the count to zero.
    EXPECT_EQ(audio->VoiceCount(source), 1);
    audio->Resume(source);
    EXPECT_TRUE(audio->IsPlaying(source));
    EXPECT_FALSE(audio->IsPaused(source));

    audio->Play(source); // again: restarts, still one voice
    EXPECT_EQ(audio->VoiceCount(source), 1);
    audio->Stop(source);
    EXPECT_FALSE(audio->IsPlaying(source));
    EXPECT_EQ(audio->VoiceCount(), 0);
}

// A source has at most one voice for its own clip but may have many for one shots. IsPlaying
// answers for the own clip alone, while VoiceCount(source) adds up both kinds, so the two are
// checked side by side.
TEST(AudioPlayback, OneShotsOverlapOverTheSourcesOwnClip)
{
    auto audio = fs::AudioSystem::Create(fs::testing::DummyDevice());
    const auto music = audio->LoadClipFromMemory(MakeWav(2.0), "idle.wav");
    const auto shot = audio->LoadClipFromMemory(MakeWav(0.1), "shot.wav");
    ASSERT_TRUE(music && shot);
    const fs::AudioSourceId source = audio->CreateSource();
    for (int i = 0; i < 3; ++i)
        audio->PlayOneShot(source, *shot);
    EXPECT_EQ(audio->VoiceCount(source), 3);
    EXPECT_FALSE(audio->IsPlaying(source)) << "one shots are not the source's own clip";

    audio->SetClip(source, *music);
    audio->Play(source);
    EXPECT_TRUE(audio->IsPlaying(source));
    EXPECT_EQ(audio->VoiceCount(source), 4) << "playing the clip does not cut the one shots";
    // The count falls from 4 to 1 when the three 0.1 s shots end. The 2 s clip is long enough to
    // be still running then, which the next check relies on.
    EXPECT_TRUE(WaitFor(*audio, 3.0, [&] { return audio->VoiceCount(source) == 1; })) << "the shots end";
    EXPECT_TRUE(audio->IsPlaying(source));

    // A fresh shot gives Stop both kinds of voice to end, taking the count from 2 to 0.
    audio->PlayOneShot(source, *shot);
    audio->Stop(source);
    EXPECT_EQ(audio->VoiceCount(source), 0) << "Stop ends the clip and the one shots";
}

// With room for three voices, far (silent), quiet (0.3) and loud (0.9) fill the budget. Then
// middle (0.5) replaces far, whisper (0.1) is refused, another (0.5) replaces quiet, and third
// (0.5) replaces middle. Each step depends on the voices left by the one before, so the order
// matters.
TEST(AudioPlayback, OverTheVoiceBudgetTheQuietestSoundMakesWay)
{
    fs::AudioSystemOptions options = fs::testing::DummyDevice();
    options.maxVoices = 3;
    auto audio = fs::AudioSystem::Create(options);
    EXPECT_EQ(audio->MaxVoices(), 3);
    const auto loop = audio->LoadClipFromMemory(MakeWav(0.05), "loop.wav");
    ASSERT_TRUE(loop);
    // Starts a looping source at the given volume and returns its id. Because it loops, its voice
    // cannot run out by itself, so a source that stops here has lost its voice to the budget.
    auto looping = [&](float volume) {
        const fs::AudioSourceId s = audio->CreateSource();
        audio->SetClip(s, *loop);
        audio->SetLoop(s, true);
        audio->SetVolume(s, volume);
        audio->Play(s);
        return s;
    };
    // A spatial source beyond its far distance is silent, so it is the quietest of all.
    const fs::AudioSourceId far = audio->CreateSource();
    audio->SetClip(far, *loop);
    audio->SetLoop(far, true);
    audio->SetSpatial(far, true);
    // The position set next, 50 along z, lies well past the 10 given here, and this test never
    // moves the listener.
    audio->SetFalloff(far, {1, 10, fs::AudioRolloff::Linear});
    audio->SetPosition(far, {0, 0, 50});
    audio->Play(far);
    const fs::AudioSourceId quiet = looping(0.3f);
    const fs::AudioSourceId loud = looping(0.9f);
    // The third voice just fits, so nothing has been pushed out yet.
    EXPECT_TRUE(audio->IsPlaying(far));

    const fs::AudioSourceId middle = looping(0.5f);
    EXPECT_FALSE(audio->IsPlaying(far)) << "the silent far source gave its voice";
    EXPECT_TRUE(audio->IsPlaying(quiet) && audio->IsPlaying(loud) && audio->IsPlaying(middle));

    const fs::AudioSourceId whisper = audio->CreateSource();
    // At 0.1 the newcomer is below the 0.3, 0.5 and 0.9 already playing, so it is itself the
    // quietest and gets no voice.
    audio->SetVolume(whisper, 0.1f);
    audio->PlayOneShot(whisper, *loop);
    EXPECT_EQ(audio->VoiceCount(whisper), 0) << "a one shot quieter than everything playing is dropped";

    // Now 0.3, 0.5 and 0.9 are playing, and the new 0.5 takes the voice of the 0.3.
    const fs::AudioSourceId another = looping(0.5f);
    EXPECT_FALSE(audio->IsPlaying(quiet));
    EXPECT_TRUE(audio->IsPlaying(middle) && audio->IsPlaying(another) && audio->IsPlaying(loud));
    // The newcomer ties at 0.5 with middle and another. A tie is enough to win a voice, and it
    // comes from middle, which started earlier.
    const fs::AudioSourceId third = looping(0.5f);
    EXPECT_FALSE(audio->IsPlaying(middle)) << "of equally quiet sounds the oldest makes way";
    EXPECT_TRUE(audio->IsPlaying(another) && audio->IsPlaying(third) && audio->IsPlaying(loud));
    EXPECT_EQ(audio->VoiceCount(), 3);
}

// Without a device no samples are mixed, so whether a sound has ended follows from its length and
// the time on the clock. Moving the clock makes every check exact, with no waiting.
TEST(AudioPlayback, WithoutADeviceTheClockSaysWhatPlays)
{
    ManualClock clock;
    auto audio = fs::AudioSystem::Create(fs::testing::NoDevice(clock));
    EXPECT_EQ(audio->Backend(), fs::AudioBackend::None);
    EXPECT_EQ(audio->DriverName(), "none");
    const auto clip = audio->LoadClipFromMemory(MakeWav(0.5), "door.wav");
    ASSERT_TRUE(clip);
    EXPECT_NEAR(audio->ClipSeconds(*clip), 0.5, 1e-3);
    const fs::AudioSourceId door = audio->CreateSource();
    audio->SetClip(door, *clip);
    audio->Play(door);
    clock.now += 0.4;
    EXPECT_TRUE(audio->IsPlaying(door));
    audio->Pause(door);
    clock.now += 10; // paused time does not count
    EXPECT_TRUE(audio->IsPaused(door));
    audio->Resume(door);
    EXPECT_TRUE(audio->IsPlaying(door));
    // The 0.4 s before the pause and these 0.2 s make 0.6 s, past the clip's 0.5 s. Had the 10
    // paused seconds counted, the check after Resume would already have failed.
    clock.now += 0.2;
    audio->Update();
    EXPECT_FALSE(audio->IsPlaying(door));
    EXPECT_EQ(audio->VoiceCount(), 0);

    audio->SetLoop(door, true);
    audio->Play(door);
    // A minute is 120 passes of the 0.5 s clip, so only the loop flag can keep it playing.
    clock.now += 60;
    EXPECT_TRUE(audio->IsPlaying(door));
    audio->PlayOneShot(door, *clip);
    EXPECT_EQ(audio->VoiceCount(door), 2);
    // The one shot ends after 0.5 s although its source is set to loop, so the flag applies to the
    // own clip only. No Update runs in between: VoiceCount must take the new time into account by
    // itself.
    clock.now += 1;
    EXPECT_EQ(audio->VoiceCount(door), 1);
}

TEST(AudioPlayback, VolumesAreClampedAndRemovedThingsAreIgnored)
{
    ManualClock clock;
    auto audio = fs::AudioSystem::Create(fs::testing::NoDevice(clock));
    const fs::AudioSourceId source = audio->CreateSource();
    // Volumes are kept between 0 and 1: 3 reads back as 1, and -1 as 0.
    audio->SetVolume(source, 3);
    EXPECT_EQ(audio->Volume(source), 1);
    audio->SetVolume(source, -1);
    EXPECT_EQ(audio->Volume(source), 0);
    // NaN compares false with every number, so a simple range check can let it through. The volume
    // must still read 0 afterwards.
    audio->SetVolume(source, std::nanf(""));
    EXPECT_EQ(audio->Volume(source), 0);
    audio->SetEffectsVolume(0.25f);
    EXPECT_EQ(audio->EffectsVolume(), 0.25f);

    const auto clip = audio->LoadClipFromMemory(MakeWav(1), "hum.wav");
    ASSERT_TRUE(clip);
    audio->SetClip(source, *clip);
    audio->Play(source);
    EXPECT_TRUE(audio->IsPlaying(source));
    audio->UnloadClip(*clip);
    EXPECT_FALSE(audio->IsPlaying(source)) << "unloading a clip stops what plays it";
    audio->Play(source); // its clip is gone: nothing happens
    EXPECT_FALSE(audio->IsPlaying(source));
    // The id is stale by now, and asking for its length gives 0 rather than an error.
    EXPECT_EQ(audio->ClipSeconds(*clip), 0);

    // From here on the ids name things that are gone or never existed: a destroyed source, an
    // unloaded clip, a default id and a made-up music number. Every call must return quietly and
    // leave nothing playing.
    audio->DestroySource(source);
    audio->Play(source);
    audio->PlayOneShot(source, *clip);
    audio->SetPosition(source, {1, 2, 3});
    EXPECT_FALSE(audio->IsPlaying(source));
    EXPECT_EQ(audio->Clip(source), fs::AudioClipId{});
    audio->Play(fs::AudioSourceId{});
    audio->PlayMusic(fs::AudioMusicId{12345});
    EXPECT_FALSE(audio->IsMusicPlaying());
}

// The same steps run once on the dummy device and once without a device, so both backends must
// keep the same rules for music.
TEST(AudioPlayback, MusicLoopsKeepsPlayingWhenAskedAgainAndHasItsOwnVolume)
{
    for (bool device : {true, false}) {
        SCOPED_TRACE(device ? "dummy device" : "no device");
        ManualClock clock;
        auto audio =
            fs::AudioSystem::Create(device ? fs::testing::DummyDevice() : fs::testing::NoDevice(clock));
        const auto track = audio->LoadMusicFromMemory(MakeOgg(0.5), "theme.ogg");
        const auto other = audio->LoadMusicFromMemory(MakeWav(0.5), "boss.wav");
        ASSERT_TRUE(track && other);
        EXPECT_FALSE(audio->IsMusicPlaying());
        audio->SetMusicVolume(0.2f);
        audio->SetEffectsVolume(0);
        EXPECT_EQ(audio->MusicVolume(), 0.2f) << "the effects volume leaves the music alone";
        audio->SetMusicVolume(7);
        EXPECT_EQ(audio->MusicVolume(), 1);

        audio->PlayMusic(*track);
        EXPECT_TRUE(audio->IsMusicPlaying());
        EXPECT_EQ(audio->CurrentMusic(), *track);
        audio->PauseMusic();
        EXPECT_FALSE(audio->IsMusicPlaying());
        EXPECT_EQ(audio->CurrentMusic(), *track);
        audio->PlayMusic(*track); // the next scene asks for the same track: it carries on
        EXPECT_TRUE(audio->IsMusicPlaying());
        // Without a device this is ten passes of the 0.5 s track. The dummy device is not
        // connected to this clock, so moving it changes nothing there.
        clock.now += 5;
        EXPECT_TRUE(audio->IsMusicPlaying()) << "looping";

        audio->PlayMusic(*other);
        EXPECT_EQ(audio->CurrentMusic(), *other);
        audio->StopMusic();
        EXPECT_FALSE(audio->IsMusicPlaying());
        EXPECT_EQ(audio->CurrentMusic(), fs::AudioMusicId{});

        // Unloading the current track must end the music even though StopMusic was not called.
        audio->PlayMusic(*track, false);
        audio->UnloadMusic(*track);
        EXPECT_FALSE(audio->IsMusicPlaying());
    }
}

// The track starts at clock 100 and is asked for again at 100.7. At 101.2 it is over, because it
// ended at 101; a restart would have kept it going until 101.7.
TEST(AudioPlayback, MusicAskedForAgainIsNotRestarted)
{
    ManualClock clock;
    auto audio = fs::AudioSystem::Create(fs::testing::NoDevice(clock));
    const auto track = audio->LoadMusicFromMemory(MakeWav(1.0), "jingle.wav");
    ASSERT_TRUE(track);
    audio->PlayMusic(*track, false);
    clock.now += 0.7;
    audio->PlayMusic(*track, false);
    EXPECT_TRUE(audio->IsMusicPlaying());
    clock.now += 0.5;
    EXPECT_FALSE(audio->IsMusicPlaying()) << "it ended a second after its first start";
    // The same call that changed nothing while the track ran now starts it, since the track has
    // ended.
    audio->PlayMusic(*track, false);
    EXPECT_TRUE(audio->IsMusicPlaying()) << "once ended, asking again starts it over";
}

} // namespace
