// PNG decoding and encoding (stb_image, stb_image_write).

#include "engine/render/Renderer.h"

#include "engine/core/Log.h"
#include "engine/core/Storage.h"

#include <stb_image.h>
#include <stb_image_write.h>

#include <algorithm>
#include <climits>
#include <cstring>

namespace fs::render {

namespace {

constexpr long long kMaxDecodedPixels = 16ll << 20; // 64 MiB of RGBA8
constexpr std::uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};

// Gives callers one statement that both reports and fails. error may be null.
std::optional<Image> Refuse(std::string* error, const std::string& why)
{
    if (error)
        *error = "render: " + why;
    return std::nullopt;
}

// The stb_image_write callback. It may run several times for one picture, so it appends; context
// is the output vector passed by EncodePng.
void AppendBytes(void* context, void* data, int size)
{
    auto* out = static_cast<std::vector<std::uint8_t>*>(context);
    auto* bytes = static_cast<const std::uint8_t*>(data);
    out->insert(out->end(), bytes, bytes + size);
}

} // namespace

std::optional<Image> DecodePng(std::span<const std::uint8_t> bytes, std::string* error, int maxSide)
{
    // Callers can lower the limit but not raise it past kMaxImageSide, and 0 or a negative value
    // becomes 1.
    maxSide = std::clamp(maxSide, 1, kMaxImageSide);
    // stb_image also reads other formats, so the signature is what restricts input to PNG. The
    // length test comes first to keep memcmp within the data.
    if (bytes.size() < sizeof kPngSignature ||
        std::memcmp(bytes.data(), kPngSignature, sizeof kPngSignature) != 0)
        return Refuse(error, "not a PNG file");
    // stb_image takes the length as an int, so this must precede the cast below.
    if (bytes.size() > static_cast<std::size_t>(INT_MAX))
        return Refuse(error, "PNG file too large");
    int len = static_cast<int>(bytes.size());
    int w = 0, h = 0, channels = 0;
    // The header is checked before any pixel is decoded, so a huge declared size costs nothing.
    if (!stbi_info_from_memory(bytes.data(), len, &w, &h, &channels))
        return Refuse(error, std::string("malformed PNG: ") + stbi_failure_reason());
    // Both the sides and the total are limited, and the product is taken in long long so it cannot
    // overflow int. 4096x4096 is exactly the pixel cap and passes it; 4097x4096 exceeds it
    // whatever maxSide is.
    if (w < 1 || h < 1 || w > maxSide || h > maxSide || static_cast<long long>(w) * h > kMaxDecodedPixels)
        return Refuse(error, "PNG of " + std::to_string(w) + "x" + std::to_string(h) +
                                 " pixels exceeds the limit of " + std::to_string(maxSide) +
                                 " pixels a side");
    // The final 4 asks for RGBA output whatever the file holds; channels receives the file's own
    // count.
    stbi_uc* pixels = stbi_load_from_memory(bytes.data(), len, &w, &h, &channels, 4);
    if (!pixels)
        return Refuse(error, std::string("malformed PNG: ") + stbi_failure_reason());
    Image image;
    image.width = w;
    image.height = h;
    // The pixels are copied so that stb's buffer can be freed at once. Casting w first makes the
    // whole product size_t.
    image.rgba.assign(pixels, pixels + static_cast<std::size_t>(w) * h * 4);
    stbi_image_free(pixels);
    return image;
}

std::optional<Image> LoadPngFile(const std::string& path, std::string* error, int maxSide)
{
    auto bytes = Storage::ReadFile(path, 64u << 20);
    if (!bytes)
        return Refuse(error, "cannot read " + path + " (missing, unreadable or over 64 MiB)");
    // DecodePng has already filled in error on failure, so only the path is added.
    auto image = DecodePng(*bytes, error, maxSide);
    if (!image && error)
        *error += " (" + path + ")";
    return image;
}

// An empty result means failure, which WritePngFile relies on.
std::vector<std::uint8_t> EncodePng(const Image& image)
{
    std::vector<std::uint8_t> out;
    // The buffer must match the dimensions exactly, since the encoder reads width * height * 4
    // bytes: 2x3 needs 24.
    if (image.width < 1 || image.height < 1 || image.width > kMaxImageSide || image.height > kMaxImageSide ||
        image.rgba.size() != static_cast<std::size_t>(image.width) * image.height * 4)
        return out;
    // The last argument is the row stride in bytes, with no padding between rows. Clearing on
    // failure keeps partial output from passing as a finished PNG.
    if (!stbi_write_png_to_func(&AppendBytes, &out, image.width, image.height, 4, image.rgba.data(),
                                image.width * 4))
        out.clear();
    return out;
}

bool WritePngFile(const std::string& path, const Image& image, std::string* error)
{
    std::vector<std::uint8_t> bytes = EncodePng(image);
    if (bytes.empty()) {
        if (error)
            *error = "render: cannot encode a PNG of an empty or inconsistent image";
        return false;
    }
    std::string why;
    // The reason is collected locally so that the path can be put in front of it.
    if (!Storage::WriteFileAtomic(path, bytes, &why)) {
        if (error)
            *error = "render: cannot write " + path + ": " + why;
        return false;
    }
    return true;
}

} // namespace fs::render
