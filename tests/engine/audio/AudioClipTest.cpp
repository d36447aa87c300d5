// Loading clips and music: good WAV and Ogg files load with their length, bad ones are refused
// with a message, with a device and without.

#include "AudioTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using fs::testing::MakeOgg;
using fs::testing::MakeWav;
using fs::testing::ManualClock;
using fs::testing::TempContent;

// The two ways the tests run the audio system; decoding has to give the same results in both.
struct Backend
{
    const char* name;
    bool device;
};
const Backend kBackends[] = {{"dummy device", true}, {"no device", false}};

// Options are taken by value, so a caller's limits survive and only the driver or clock settings
// are replaced. The manual clock is used only without a device, but it must outlive the system
// because its function is handed over.
std::unique_ptr<fs::AudioSystem> MakeSystem(const Backend& backend, ManualClock& clock,
                                            fs::AudioSystemOptions options = {})
{
    if (backend.device) {
        options.driver = "dummy";
    } else {
        options.openDevice = false;
        options.clock = clock.Function();
    }
    return fs::AudioSystem::Create(options);
}

// Runs each format through both backends, so a clip's length cannot depend on whether a device was
// opened.
TEST(AudioClip, WavAndOggFilesLoadWithTheirLength)
{
    struct Case
    {
        const char* name;
        std::vector<std::uint8_t> bytes;
        double seconds;
    };
    // The cases vary sample width, channel count and rate; mistaking any of them would change the
    // length. Reading the 8-bit stereo file as mono, for example, would give 1 s and not 0.5 s.
    const Case cases[] = {
        {"16-bit mono WAV", MakeWav(0.25, 1, 22050, 16), 0.25},
        {"8-bit stereo WAV", MakeWav(0.5, 2, 44100, 8), 0.5},
        {"16-bit stereo 48 kHz WAV", MakeWav(0.1, 2, 48000, 16), 0.1},
        {"mono Ogg Vorbis", MakeOgg(0.3, 1, 22050), 0.3},
        {"stereo Ogg Vorbis", MakeOgg(0.2, 2, 44100), 0.2},
    };
    for (const Backend& backend : kBackends) {
        ManualClock clock;
        auto audio = MakeSystem(backend, clock);
        ASSERT_TRUE(audio);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(backend.name) + ", " + c.name);
            // An empty buffer would mean the test's own encoder failed, so the case stops before
            // blaming the loader.
            ASSERT_FALSE(c.bytes.empty());
            std::string error;
            const auto clip = audio->LoadClipFromMemory(c.bytes, c.name, &error);
            ASSERT_TRUE(clip) << error;
            // Ten milliseconds of tolerance leaves room for rounding to whole samples.
            EXPECT_NEAR(audio->ClipSeconds(*clip), c.seconds, 0.01);
        }
    }
}

// Paths are resolved against the content folder: two good files load, then each bad path must fail
// for clips and for music alike.
TEST(AudioClip, ClipsLoadFromTheContentFolderOnly)
{
    TempContent content;
    content.Write("sounds/shot.wav", MakeWav(0.1));
    content.Write("sounds/loop.ogg", MakeOgg(0.1));
    ManualClock clock;
    auto audio = fs::AudioSystem::Create(fs::testing::NoDevice(clock));
    std::string error;
    EXPECT_TRUE(audio->LoadClip(content.dir.string(), "sounds/shot.wav", &error)) << error;
    EXPECT_TRUE(audio->LoadClip(content.dir.string(), "sounds/loop.ogg", &error)) << error;
    EXPECT_TRUE(audio->LoadMusic(content.dir.string(), "sounds/loop.ogg", &error)) << error;
    // The list covers climbing out at once, an absolute path, climbing out after entering a real
    // folder, a missing file, an empty path and a directory.
    for (const char* path :
         {"../sounds/shot.wav", "/etc/passwd", "sounds/../../x.wav", "sounds/missing.wav", "", "sounds"}) {
        SCOPED_TRACE(path);
        // Cleared before each call so that a message left by the previous one cannot satisfy the
        // prefix test.
        error.clear();
        EXPECT_FALSE(audio->LoadClip(content.dir.string(), path, &error));
        // Searching backwards from position 0 can match only at the start, so this is a
        // starts-with test.
        EXPECT_EQ(error.rfind("audio: ", 0), 0u) << error;
        error.clear();
        EXPECT_FALSE(audio->LoadMusic(content.dir.string(), path, &error));
        EXPECT_EQ(error.rfind("audio: ", 0), 0u) << error;
    }
}

// Overwrites bytes in place and keeps the length. The patch must fit inside the buffer, because
// std::copy does not grow it.
std::vector<std::uint8_t> Patched(std::vector<std::uint8_t> bytes, std::size_t at,
                                  std::vector<std::uint8_t> with)
{
    std::copy(with.begin(), with.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
    return bytes;
}

// Keeps the first `size` bytes; a size above the current one would pad with zeros instead of
// cutting.
std::vector<std::uint8_t> Cut(std::vector<std::uint8_t> bytes, std::size_t size)
{
    bytes.resize(size);
    return bytes;
}

// Feeds broken or foreign bytes to the loaders. Each must be refused with a message that names the
// file, and the system must remain usable afterwards.
TEST(AudioClip, DamagedAndForeignFilesAreRefused)
{
    const std::vector<std::uint8_t> wav = MakeWav(0.2);
    const std::vector<std::uint8_t> ogg = MakeOgg(0.2);
    struct Case
    {
        const char* name;
        std::vector<std::uint8_t> bytes;
    };
    std::vector<std::uint8_t> junkAfterOggS = {'O', 'g', 'g', 'S'};
    // The resize keeps the four signature bytes and fills the rest, so the data passes a signature
    // test and has to fail later.
    junkAfterOggS.resize(3000, 0x5A);
    // The WAV offsets assume a plain 44-byte header: encoding at 20, channels at 22, sample rate
    // at 24, data chunk name at 36 and its size at 40. The size bytes are little-endian, so F0 FF
    // FF FF reads as 4294967280. An Ogg Vorbis first page takes 27 + 1 + 30 = 58 bytes, so a cut
    // at 60 leaves that page and two stray bytes. The music loop below picks cases by index, so
    // new ones belong at the end.
    const Case cases[] = {
        {"empty", {}},
        {"text", {'h', 'e', 'l', 'l', 'o'}},
        {"MP3", {'I', 'D', '3', 3, 0, 0, 0, 0, 0, 0, 0xFF, 0xFB}},
        {"RIFF header only", Cut(wav, 12)},
        {"WAV cut inside the format chunk", Cut(wav, 30)},
        {"WAV cut inside the samples", Cut(wav, wav.size() / 2)},
        {"WAV whose data chunk claims 4 GB", Patched(wav, 40, {0xF0, 0xFF, 0xFF, 0xFF})},
        {"WAV with no channels", Patched(wav, 22, {0, 0})},
        {"WAV with no sample rate", Patched(wav, 24, {0, 0, 0, 0})},
        {"WAV with an unknown encoding", Patched(wav, 20, {0x99, 0x01})},
        {"WAV without a data chunk", Patched(wav, 36, {'j', 'u', 'n', 'k'})},
        {"OggS followed by junk", junkAfterOggS},
        {"Ogg cut after its first page", Cut(ogg, 60)},
        {"Ogg with its headers overwritten", Patched(ogg, 28, std::vector<std::uint8_t>(200, 0x33))},
    };
    for (const Backend& backend : kBackends) {
        ManualClock clock;
        auto audio = MakeSystem(backend, clock);
        ASSERT_TRUE(audio);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(backend.name) + ", " + c.name);
            std::string error;
            EXPECT_FALSE(audio->LoadClipFromMemory(c.bytes, c.name, &error));
            // The opening quote is part of the prefix, because the file's name follows it.
            EXPECT_EQ(error.rfind("audio: '", 0), 0u) << error;
            EXPECT_NE(error.find(c.name), std::string::npos) << "the message names the file: " << error;
        }
        // Music is checked by its headers: the same foreign and broken headers are refused.
        for (const Case& c : {cases[0], cases[2], cases[3], cases[6], cases[11]}) {
            // Truncated samples are left out here, as a header check alone would not notice them.
            SCOPED_TRACE(std::string(backend.name) + ", music " + c.name);
            std::string error;
            EXPECT_FALSE(audio->LoadMusicFromMemory(c.bytes, c.name, &error));
            EXPECT_EQ(error.rfind("audio: '", 0), 0u) << error;
        }
        // The system still plays after all that.
        EXPECT_TRUE(audio->LoadClipFromMemory(wav, "good.wav"));
    }
}

// Tests the byte limit first and the length limit second, each with files that stay within the
// other limit.
TEST(AudioClip, SizeAndLengthLimitsRefuseBigFiles)
{
    ManualClock clock;
    fs::AudioSystemOptions options = fs::testing::NoDevice(clock);
    options.maxClipFileBytes = 4096;
    options.maxMusicFileBytes = 4096;
    options.maxClipSeconds = 1;
    auto audio = fs::AudioSystem::Create(options);
    std::string error;
    // Half a second at 22050 Hz is 11025 samples, over 4096 bytes even at one byte each, yet under
    // the one-second limit.
    EXPECT_FALSE(audio->LoadClipFromMemory(MakeWav(0.5, 1, 22050), "big.wav", &error));
    EXPECT_NE(error.find("4096"), std::string::npos) << error;
    EXPECT_FALSE(audio->LoadMusicFromMemory(MakeWav(0.5, 1, 22050), "big music.wav", &error));

    // With 1 MiB allowed, 1.5 s at 8000 Hz is only 12000 samples, so length is the only reason
    // left to refuse it.
    options.maxClipFileBytes = 1 << 20;
    // The old system is destroyed before its successor is created, so the two never exist
    // together.
    audio.reset();
    audio = fs::AudioSystem::Create(options);
    EXPECT_FALSE(audio->LoadClipFromMemory(MakeWav(1.5, 1, 8000), "long.wav", &error));
    EXPECT_NE(error.find("longer"), std::string::npos) << error;
    EXPECT_FALSE(audio->LoadClipFromMemory(MakeOgg(1.5, 1, 8000), "long.ogg", &error));
    EXPECT_NE(error.find("longer"), std::string::npos) << error;
    EXPECT_TRUE(audio->LoadClipFromMemory(MakeWav(0.9, 1, 8000), "short.wav", &error)) << error;
}

} // namespace
