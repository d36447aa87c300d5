#pragma once
// Sound files from outside: WAV and Ogg Vorbis are checked chunk by chunk before any decoder
// sees them, and decoded with a budget so a small hostile file cannot grow into gigabytes.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fs::audio {

enum class SoundFormat
{
    Wav,
    OggVorbis
};

/// Samples as decoded, in the file's own rate and channel count.
struct DecodedClip
{
    std::uint16_t sdlFormat = 0; ///< an SDL_AudioFormat
    int channels = 0;
    int sampleRate = 0;
    std::vector<std::uint8_t> samples;
    double seconds = 0;
};

/// What a music file holds, read from its headers only.
struct SoundInfo
{
    SoundFormat format = SoundFormat::Wav;
    double seconds = 0; ///< 0 when unknown
};

/// Decodes a whole clip. Refuses other formats, damaged files and clips over `maxSeconds`
/// (or over 128 MiB of samples), with `error` set ("audio: ...").
std::optional<DecodedClip> DecodeClip(const std::vector<std::uint8_t>& bytes, std::string_view name,
                                      double maxSeconds, std::string* error);

/// Checks a music file's headers without decoding it.
std::optional<SoundInfo> ProbeSound(const std::vector<std::uint8_t>& bytes, std::string_view name,
                                    std::string* error);

/// Converts `clip` in place to the given SDL format, channels and rate. False with `error` set
/// when SDL cannot convert it.
bool ConvertClip(DecodedClip& clip, std::uint16_t sdlFormat, int channels, int sampleRate,
                 std::string_view name, std::string* error);

} // namespace fs::audio
