/*
 * Turns the bytes of a WAV or Ogg Vorbis file into raw samples, and reshapes those samples for an
 * audio device. DecodeClip and ProbeSound pick the format from the leading bytes: WAV passes
 * through ReadWavHeader before SDL sees it, while Ogg goes through VorbisFile, which feeds
 * vorbisfile from memory. ConvertClip is a separate, later step that rewrites a decoded clip.
 * Nothing is kept between calls, and failures are described through Fail.
 */
#include "engine/audio/ClipDecoder.h"

#include <SDL.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cstring>

namespace fs::audio {

namespace {

constexpr std::size_t kMaxDecodedBytes = 128u << 20;
// Limits the work buffer in ConvertClip, which also keeps the clip's length within the int that
// SDL_AudioCVT uses.
constexpr std::size_t kMaxConvertedBytes = 512u << 20;
constexpr int kMaxChannels = 8;
constexpr int kMinRate = 1000, kMaxRate = 384000;

// Returns false so that a bool function can report and leave in one statement; functions returning
// an optional ignore the result and return nullopt themselves. A null `error` drops the message.
bool Fail(std::string* error, std::string_view name, const std::string& why)
{
    if (error)
        *error = "audio: '" + std::string(name) + "' " + why;
    return false;
}

// Builds the value byte by byte, so the host's byte order and alignment do not matter: hex 10 27
// 00 00 gives 10000. The top byte is widened to unsigned first, because 0x80 or more shifted by 24
// does not fit a signed int.
std::uint32_t ReadLe32(const std::uint8_t* p)
{
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
std::uint16_t ReadLe16(const std::uint8_t* p)
{
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

// Needs twelve bytes: "RIFF", a four-byte size that is not looked at, then "WAVE". ReadWavHeader
// counts on this check when it starts at offset 12.
bool IsWav(const std::vector<std::uint8_t>& b)
{
    return b.size() >= 12 && std::memcmp(b.data(), "RIFF", 4) == 0 &&
           std::memcmp(b.data() + 8, "WAVE", 4) == 0;
}
// Recognises the container only; whether it holds Vorbis shows when VorbisFile opens it.
bool IsOgg(const std::vector<std::uint8_t>& b)
{
    return b.size() >= 4 && std::memcmp(b.data(), "OggS", 4) == 0;
}

struct WavHeader
{
    int channels = 0;
    int sampleRate = 0;
    std::uint32_t byteRate = 0;
    std::uint32_t dataBytes = 0;
};

// Walks the RIFF chunks: every chunk must lie inside the file, so that no decoder later
// allocates what a lying length field asks for.
std::optional<WavHeader> ReadWavHeader(const std::vector<std::uint8_t>& b, std::string_view name,
                                       std::string* error)
{
    WavHeader header;
    bool haveFormat = false, haveData = false;
    std::size_t pos = 12;
    while (pos + 8 <= b.size()) {
        const std::uint8_t* chunk = b.data() + pos;
        const std::uint32_t length = ReadLe32(chunk + 4);
        const std::size_t body = pos + 8;
        // The loop condition guarantees body <= b.size(), so this subtraction cannot wrap, whereas
        // adding length to body might on a 32-bit size_t.
        if (length > b.size() - body) {
            Fail(error, name, "is damaged: a WAV chunk runs past the end of the file");
            return std::nullopt;
        }
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            if (length < 16) {
                Fail(error, name, "is damaged: its WAV format chunk is too short");
                return std::nullopt;
            }
            // Offsets count from the chunk's start, 8 bytes before its body, so the last field
            // read ends at body byte 12, inside the 16 required above.
            header.channels = ReadLe16(chunk + 10);
            header.sampleRate = static_cast<int>(ReadLe32(chunk + 12));
            header.byteRate = ReadLe32(chunk + 16);
            haveFormat = true;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            header.dataBytes = length;
            haveData = true;
        }
        // Chunks are padded to an even length: a body of 5 bytes moves pos on by 8 + 5 + 1 = 14.
        // If the final pad byte is absent, pos ends one past the file and the loop stops.
        pos = body + length + (length & 1);
    }
    if (!haveFormat || !haveData) {
        Fail(error, name, "is damaged: a WAV file needs a format chunk and a data chunk");
        return std::nullopt;
    }
    // A rate too big for int has turned negative by now and fails the minimum. A zero byte rate is
    // refused because callers divide by it.
    if (header.channels < 1 || header.channels > kMaxChannels || header.sampleRate < kMinRate ||
        header.sampleRate > kMaxRate || header.byteRate == 0) {
        Fail(error, name, "has an unsupported WAV format (channels, sample rate or byte rate)");
        return std::nullopt;
    }
    return header;
}

// A cursor over bytes it does not own. pos never exceeds size, which ReadMemory needs for its
// subtraction.
struct MemoryReader
{
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;
    std::size_t pos = 0;
};

// Follows the fread contract: copies whole items and returns how many. With 10 bytes left and a
// request for 10 items of 4, it copies 8 bytes and returns 2; at the end it returns 0.
std::size_t ReadMemory(void* out, std::size_t size, std::size_t count, void* source)
{
    auto* m = static_cast<MemoryReader*>(source);
    if (size == 0)
        return 0;
    const std::size_t wanted = size * count;
    const std::size_t n = std::min(wanted, m->size - m->pos) / size * size;
    std::memcpy(out, m->data + m->pos, n);
    m->pos += n;
    return n / size;
}

// Follows the fseek contract: 0 on success, -1 with the position unchanged when the target lies
// outside the data. A target equal to size is allowed, since seeking to the end is how a stream's
// length is measured.
int SeekMemory(void* source, ogg_int64_t offset, int whence)
{
    auto* m = static_cast<MemoryReader*>(source);
    ogg_int64_t base = 0;
    if (whence == SEEK_CUR)
        base = static_cast<ogg_int64_t>(m->pos);
    else if (whence == SEEK_END)
        base = static_cast<ogg_int64_t>(m->size);
    const ogg_int64_t target = base + offset;
    if (target < 0 || target > static_cast<ogg_int64_t>(m->size))
        return -1;
    m->pos = static_cast<std::size_t>(target);
    return 0;
}

long TellMemory(void* source)
{
    return static_cast<long>(static_cast<MemoryReader*>(source)->pos);
}

// An Ogg Vorbis file read from memory; cleared when it goes.
class VorbisFile
{
public:
    VorbisFile(const std::vector<std::uint8_t>& bytes) : reader{bytes.data(), bytes.size(), 0}
    {
        // There is no close callback because the bytes belong to the caller, who must keep them
        // alive as long as this object.
        const ov_callbacks callbacks{ReadMemory, SeekMemory, nullptr, TellMemory};
        open = ov_open_callbacks(&reader, &file, nullptr, 0, callbacks) == 0;
    }
    ~VorbisFile()
    {
        if (open)
            ov_clear(&file);
    }
    // vorbisfile holds the address of `reader`, so a copy would still read through the original
    // object.
    VorbisFile(const VorbisFile&) = delete;
    VorbisFile& operator=(const VorbisFile&) = delete;

    bool open = false;
    MemoryReader reader;
    OggVorbis_File file{};
};

// Accepts null, which ov_info returns when it has no information to give.
bool GoodVorbisInfo(const vorbis_info* info)
{
    return info && info->channels >= 1 && info->channels <= kMaxChannels && info->rate >= kMinRate &&
           info->rate <= kMaxRate;
}

std::optional<DecodedClip> DecodeWav(const std::vector<std::uint8_t>& bytes, std::string_view name,
                                     double maxSeconds, std::string* error)
{
    const auto header = ReadWavHeader(bytes, name, error);
    if (!header)
        return std::nullopt;
    // Judged from the header so that an overlong clip is refused before SDL allocates for it:
    // 1,764,000 data bytes at 176,400 bytes a second is 10 s. Exactly maxSeconds still passes.
    if (static_cast<double>(header->dataBytes) / header->byteRate > maxSeconds) {
        Fail(error, name,
             "is longer than " + std::to_string(static_cast<int>(maxSeconds)) + " s; play it as music");
        return std::nullopt;
    }
    SDL_AudioSpec wavFormat{};
    Uint8* buffer = nullptr;
    Uint32 length = 0;
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    // The 1 makes SDL close `rw` whether or not loading succeeds, so no path here frees it.
    if (!rw || !SDL_LoadWAV_RW(rw, 1, &wavFormat, &buffer, &length)) {
        Fail(error, name, std::string("is not a WAV file SDL can read: ") + SDL_GetError());
        return std::nullopt;
    }
    DecodedClip clip;
    clip.sdlFormat = wavFormat.format;
    clip.channels = wavFormat.channels;
    clip.sampleRate = wavFormat.freq;
    // The samples are copied out so that SDL's buffer can be freed at once, before any later
    // return.
    clip.samples.assign(buffer, buffer + length);
    SDL_FreeWAV(buffer);
    // The length is worked out again from what SDL produced, since a compressed WAV is expanded
    // while loading and the header's byte rate no longer applies.
    const double bytesPerSecond =
        static_cast<double>(wavFormat.freq) * wavFormat.channels * (SDL_AUDIO_BITSIZE(wavFormat.format) / 8);
    clip.seconds = bytesPerSecond > 0 ? static_cast<double>(length) / bytesPerSecond : 0;
    if (clip.channels < 1 || clip.sampleRate <= 0) {
        Fail(error, name, "has no samples SDL can play");
        return std::nullopt;
    }
    return clip;
}

std::optional<DecodedClip> DecodeOgg(const std::vector<std::uint8_t>& bytes, std::string_view name,
                                     double maxSeconds, std::string* error)
{
    VorbisFile vorbis(bytes);
    if (!vorbis.open) {
        Fail(error, name, "is not an Ogg Vorbis file, or it is damaged");
        return std::nullopt;
    }
    const vorbis_info* info = ov_info(&vorbis.file, -1);
    if (!GoodVorbisInfo(info)) {
        Fail(error, name, "has an unsupported Vorbis format (channels or sample rate)");
        return std::nullopt;
    }
    DecodedClip clip;
    clip.sdlFormat = AUDIO_S16LSB;
    clip.channels = info->channels;
    clip.sampleRate = static_cast<int>(info->rate);
    // Two bytes per sample: 10 s of stereo at 44100 Hz gives 10 * 44100 * 2 * 2 = 1,764,000 bytes.
    // The comparison is made in double, so a huge maxSeconds falls back to the fixed cap before
    // any cast to an integer.
    const double bySeconds = maxSeconds * clip.sampleRate * clip.channels * 2;
    const std::size_t budget = bySeconds < static_cast<double>(kMaxDecodedBytes)
                                   ? static_cast<std::size_t>(bySeconds)
                                   : kMaxDecodedBytes;
    char block[8192];
    int holes = 0;
    while (true) {
        int section = 0;
        // The arguments 0, 2, 1 ask for little-endian, 16-bit, signed samples, and must agree with
        // the AUDIO_S16LSB set above.
        const long n = ov_read(&vorbis.file, block, sizeof block, 0, 2, 1, &section);
        if (n == 0)
            break;
        // A hole is a gap in the stream that decoding can resume after. The first 64 are skipped;
        // the 65th falls through to the error below, because OV_HOLE is negative.
        if (n == OV_HOLE && ++holes <= 64)
            continue;
        if (n < 0) {
            Fail(error, name, "is damaged: its Vorbis data cannot be decoded");
            return std::nullopt;
        }
        const vorbis_info* now = ov_info(&vorbis.file, section);
        // An Ogg file may chain streams with different formats, but a clip has a single channel
        // count and rate for all its samples.
        if (!now || now->channels != clip.channels || now->rate != clip.sampleRate) {
            Fail(error, name, "changes its channels or sample rate part way through");
            return std::nullopt;
        }
        // Checked before appending, so the samples never grow past the budget.
        if (clip.samples.size() + static_cast<std::size_t>(n) > budget) {
            Fail(error, name,
                 "is longer than " + std::to_string(static_cast<int>(maxSeconds)) + " s; play it as music");
            return std::nullopt;
        }
        clip.samples.insert(clip.samples.end(), block, block + n);
    }
    clip.seconds = static_cast<double>(clip.samples.size()) / (2.0 * clip.channels * clip.sampleRate);
    return clip;
}

} // namespace

// Chooses by content, so a misleading file extension makes no difference; `name` only appears in
// messages.
std::optional<DecodedClip> DecodeClip(const std::vector<std::uint8_t>& bytes, std::string_view name,
                                      double maxSeconds, std::string* error)
{
    if (IsWav(bytes))
        return DecodeWav(bytes, name, maxSeconds, error);
    if (IsOgg(bytes))
        return DecodeOgg(bytes, name, maxSeconds, error);
    Fail(error, name, bytes.empty() ? "is empty" : "is neither a WAV nor an Ogg Vorbis file");
    return std::nullopt;
}

// Applies the same header checks as DecodeClip but no length limit, and produces no samples.
std::optional<SoundInfo> ProbeSound(const std::vector<std::uint8_t>& bytes, std::string_view name,
                                    std::string* error)
{
    SoundInfo info;
    if (IsWav(bytes)) {
        const auto header = ReadWavHeader(bytes, name, error);
        if (!header)
            return std::nullopt;
        info.format = SoundFormat::Wav;
        info.seconds = static_cast<double>(header->dataBytes) / header->byteRate;
        return info;
    }
    if (IsOgg(bytes)) {
        VorbisFile vorbis(bytes);
        if (!vorbis.open || !GoodVorbisInfo(ov_info(&vorbis.file, -1))) {
            Fail(error, name, "is not an Ogg Vorbis file SDL can stream, or it is damaged");
            return std::nullopt;
        }
        info.format = SoundFormat::OggVorbis;
        // The total is negative when the stream's length cannot be told, and that becomes 0, the
        // value for unknown.
        const double total = ov_time_total(&vorbis.file, -1);
        info.seconds = total > 0 ? total : 0;
        return info;
    }
    Fail(error, name, bytes.empty() ? "is empty" : "is neither a WAV nor an Ogg Vorbis file");
    return std::nullopt;
}

// A failure can leave the samples trimmed to whole frames, but their format, channels and rate
// still describe them, as those fields change only at the end. `seconds` is left alone because
// conversion keeps the duration.
bool ConvertClip(DecodedClip& clip, std::uint16_t sdlFormat, int channels, int sampleRate,
                 std::string_view name, std::string* error)
{
    SDL_AudioCVT cvt;
    const int built = SDL_BuildAudioCVT(&cvt, clip.sdlFormat, static_cast<Uint8>(clip.channels),
                                        clip.sampleRate, sdlFormat, static_cast<Uint8>(channels), sampleRate);
    if (built < 0)
        return Fail(error, name, std::string("cannot be converted for the device: ") + SDL_GetError());
    const std::size_t frame = static_cast<std::size_t>(SDL_AUDIO_BITSIZE(clip.sdlFormat) / 8) * clip.channels;
    // Drops a partial frame at the end: 16-bit stereo has 4-byte frames, so 10 bytes become 8.
    // Decoded clips have at least one channel, so the divisor is not zero.
    clip.samples.resize(clip.samples.size() / frame * frame);
    // Zero from SDL_BuildAudioCVT means the formats already match, and the samples stay as they
    // are.
    if (built > 0) {
        const std::size_t length = clip.samples.size();
        if (length * static_cast<std::size_t>(cvt.len_mult) > kMaxConvertedBytes)
            return Fail(error, name, "is too long to convert for the device");
        // SDL converts inside the one buffer, so it needs room for the largest intermediate stage,
        // len_mult times the input.
        std::vector<std::uint8_t> work(length * static_cast<std::size_t>(cvt.len_mult));
        std::memcpy(work.data(), clip.samples.data(), length);
        cvt.buf = work.data();
        cvt.len = static_cast<int>(length);
        if (SDL_ConvertAudio(&cvt) != 0)
            return Fail(error, name, std::string("cannot be converted for the device: ") + SDL_GetError());
        // len_cvt is the number of bytes really produced, often less than the room reserved.
        work.resize(static_cast<std::size_t>(cvt.len_cvt));
        clip.samples = std::move(work);
    }
    clip.sdlFormat = sdlFormat;
    clip.channels = channels;
    clip.sampleRate = sampleRate;
    return true;
}

} // namespace fs::audio
