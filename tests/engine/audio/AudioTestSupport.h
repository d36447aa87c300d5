/*
 * Makes everything the audio tests feed to the system, so they need neither sound files nor a
 * sound card. The tone makers return complete files as bytes, which a test passes to a loader or
 * writes to disk. A system under test runs either on the dummy device, in real time, or without a
 * device on a clock that the test advances. In the second case the system calls back into the
 * clock object, so the clock must be created first and outlive it.
 */
#pragma once
// Sound files made in the test, a clock the test moves by hand, and a content folder.

#include "engine/audio/Audio.h"

#include <vorbis/vorbisenc.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs::testing {

// Appends the lowest `bytes` bytes of the value, least significant first, as WAV requires on any
// machine. For example 22050, which is 0x5622, in 2 bytes gives 0x22 and then 0x56. `bytes` must
// not exceed 4, the width of the value.
inline void PutLe(std::vector<std::uint8_t>& out, std::uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

/// A PCM WAV file of a 440 Hz tone: 8- or 16-bit samples.
inline std::vector<std::uint8_t> MakeWav(double seconds, int channels = 1, int rate = 22050, int bits = 16)
{
    // The fraction is cut off: 0.05 s at 22050 Hz is 1102.5, which gives 1102 frames.
    const std::uint32_t frames = static_cast<std::uint32_t>(seconds * rate);
    const std::uint32_t blockAlign = static_cast<std::uint32_t>(channels * bits / 8);
    const std::uint32_t dataBytes = frames * blockAlign;
    std::vector<std::uint8_t> out;
    out.insert(out.end(), {'R', 'I', 'F', 'F'});
    // The RIFF size leaves out the 8 bytes up to and including itself, so it is the other 36
    // header bytes plus the samples. A default 0.1 s tone has 2205 frames of 2 bytes, which gives
    // 36 + 4410 = 4446.
    PutLe(out, 36 + dataBytes, 4);
    out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    PutLe(out, 16, 4);
    PutLe(out, 1, 2); // PCM
    PutLe(out, static_cast<std::uint32_t>(channels), 2);
    PutLe(out, static_cast<std::uint32_t>(rate), 4);
    PutLe(out, static_cast<std::uint32_t>(rate) * blockAlign, 4);
    PutLe(out, blockAlign, 2);
    PutLe(out, static_cast<std::uint32_t>(bits), 2);
    out.insert(out.end(), {'d', 'a', 't', 'a'});
    PutLe(out, dataBytes, 4);
    for (std::uint32_t f = 0; f < frames; ++f) {
        // The factor 0.5 keeps the tone at half of full scale. The phase depends only on the
        // frame, so all channels, and all clips started together, are in step.
        const double s = 0.5 * std::sin(2 * 3.14159265358979 * 440 * f / rate);
        for (int c = 0; c < channels; ++c) {
            // WAV stores 8-bit samples unsigned around 128, here from 64 to 191, but 16-bit
            // samples signed around 0.
            if (bits == 8)
                out.push_back(static_cast<std::uint8_t>(128 + s * 127));
            else
                PutLe(out, static_cast<std::uint16_t>(static_cast<std::int16_t>(s * 32767)), 2);
        }
    }
    return out;
}

/// An Ogg Vorbis file of a 440 Hz tone, encoded here with libvorbisenc.
inline std::vector<std::uint8_t> MakeOgg(double seconds, int channels = 1, int rate = 22050)
{
    std::vector<std::uint8_t> out;
    // A page only points into buffers owned by the stream, and later stream calls may reuse them,
    // so its bytes are copied out at once.
    auto append = [&](const ogg_page& page) {
        out.insert(out.end(), page.header, page.header + page.header_len);
        out.insert(out.end(), page.body, page.body + page.body_len);
    };
    vorbis_info info;
    vorbis_info_init(&info);
    // Settings the encoder refuses give an empty vector instead of a file.
    if (vorbis_encode_init_vbr(&info, channels, rate, 0.3f) != 0)
        return {};
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_dsp_state dsp;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block block;
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    ogg_stream_init(&stream, 1234);
    ogg_packet header, headerComment, headerCode;
    vorbis_analysis_headerout(&dsp, &comment, &header, &headerComment, &headerCode);
    ogg_stream_packetin(&stream, &header);
    ogg_stream_packetin(&stream, &headerComment);
    ogg_stream_packetin(&stream, &headerCode);
    ogg_page page;
    // Flushing forces the three header packets out before any audio is added, because Vorbis audio
    // has to begin on a fresh page.
    while (ogg_stream_flush(&stream, &page))
        append(page);
    const int frames = static_cast<int>(seconds * rate);
    float** buffer = vorbis_analysis_buffer(&dsp, frames);
    for (int f = 0; f < frames; ++f)
        for (int c = 0; c < channels; ++c)
            buffer[c][f] = 0.5f * static_cast<float>(std::sin(2 * 3.14159265358979 * 440 * f / rate));
    vorbis_analysis_wrote(&dsp, frames);
    // Writing zero frames marks the end of the input. Without it the encoder would keep waiting
    // for more, and the tail of the tone would never come out.
    vorbis_analysis_wrote(&dsp, 0);
    while (vorbis_analysis_blockout(&dsp, &block) == 1) {
        vorbis_analysis(&block, nullptr);
        vorbis_bitrate_addblock(&block);
        ogg_packet packet;
        while (vorbis_bitrate_flushpacket(&dsp, &packet)) {
            ogg_stream_packetin(&stream, &packet);
            // pageout hands over a page only once enough data has gathered. What is left at the
            // end is forced out by the flush after the loop.
            while (ogg_stream_pageout(&stream, &page))
                append(page);
        }
    }
    while (ogg_stream_flush(&stream, &page))
        append(page);
    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    // The encoder state refers to `info`, so it is cleared before `info` is.
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    return out;
}

/// Time that moves only when the test says so.
struct ManualClock
{
    double now = 100;
    // The function holds a pointer to this object, so the clock must be neither moved nor
    // destroyed while anything can still call it.
    std::function<double()> Function()
    {
        return [this] { return now; };
    }
};

/// A content folder of its own, removed at the end.
struct TempContent
{
    // The name differs by process only, so a process should have one TempContent at a time: two
    // would share a folder, and the first to go would delete it.
    std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("fs_audio_content_" + std::to_string(::getpid()));
    TempContent() { std::filesystem::create_directories(dir / "sounds"); }
    ~TempContent() { std::filesystem::remove_all(dir); }
    // `name` is relative to the folder. Only "sounds" is created in advance, and opening a file
    // does not create any other directory.
    void Write(const std::string& name, const std::vector<std::uint8_t>& bytes) const
    {
        std::ofstream(dir / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
};

/// Options for a system with SDL's silent dummy device, so tests never make a sound.
inline AudioSystemOptions DummyDevice()
{
    AudioSystemOptions options;
    options.driver = "dummy";
    options.bufferFrames = 512;
    return options;
}

// Options for a system that opens no device and reads its time from `clock`, which must outlive
// that system.
inline AudioSystemOptions NoDevice(ManualClock& clock)
{
    AudioSystemOptions options;
    options.openDevice = false;
    options.clock = clock.Function();
    return options;
}

} // namespace fs::testing
