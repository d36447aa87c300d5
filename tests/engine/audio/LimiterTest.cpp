// Many sounds at once never clip: the mix is rendered by SDL's disk driver to a file and measured.

#include "AudioTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>

namespace {

using fs::testing::MakeWav;

/// The loudest sample of a raw 16-bit stream, as a share of full scale.
float PeakOfRaw(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    int loudest = 0;
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        std::int16_t s;
        std::memcpy(&s, bytes.data() + i, sizeof s);
        loudest = std::max(loudest, std::abs(static_cast<int>(s)));
    }
    return static_cast<float>(loudest) / 32767.0f;
}

TEST(Limiter, ABurstOf32SoundsStaysWithinFullScaleAndStillSounds)
{
    const auto raw =
        std::filesystem::temp_directory_path() / ("flatshot-limiter-" + std::to_string(::getpid()) + ".raw");
    ::setenv("SDL_DISKAUDIOFILE", raw.c_str(), 1);
    ::setenv("SDL_DISKAUDIODELAY", "1", 1); // no real-time wait between buffers
    {
        fs::AudioSystemOptions options;
        options.driver = "disk";
        options.maxVoices = 64;
        auto audio = fs::AudioSystem::Create(options);
        ASSERT_TRUE(audio);
        if (audio->DriverName() != "disk")
            GTEST_SKIP() << "SDL's disk audio driver is not available here";
        // Each a tone at half of full scale, all in step: 16 times too loud if simply added.
        const auto clip = audio->LoadClipFromMemory(MakeWav(0.4), "tone.wav");
        ASSERT_TRUE(clip);
        const fs::AudioSourceId source = audio->CreateSource();
        for (int i = 0; i < 32; ++i)
            audio->PlayOneShot(source, *clip);
        EXPECT_EQ(audio->VoiceCount(), 32);
        for (int i = 0; i < 40; ++i) {
            audio->Update();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    ::unsetenv("SDL_DISKAUDIOFILE");
    ::unsetenv("SDL_DISKAUDIODELAY");
    const float peak = PeakOfRaw(raw);
    std::filesystem::remove(raw);
    EXPECT_LE(peak, 0.91f) << "the burst is held within the headroom, never at full scale";
    EXPECT_GE(peak, 0.5f) << "and it is still loud: the limiter scales, it does not mute";
}

} // namespace
