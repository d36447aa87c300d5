/*
 * Gives render tests an offscreen OpenGL context, simple things to draw and a way to read the
 * drawn pixels. One window serves the whole process, while SetUp makes a new renderer for each
 * test and sets its quality, camera, ambient light and clear colour. A test builds textures, boxes
 * and sprites with the helpers, draws through Frame and looks at the returned image with PixelAt
 * or Brightness. The helpers use the renderer unchecked, which works because SetUp skips the test
 * when there is none.
 */
#include "GlTestContext.h"

#include <cmath>
#include <cstdlib>

namespace fs::render::test {

// Creation is tried once only. After a failure, later calls return null at once with the message
// kept in why.
Window* SharedTestWindow(std::string& error)
{
    static std::unique_ptr<Window> window;
    static bool tried = false;
    static std::string why;
    if (!tried) {
        tried = true;
        WindowDesc desc;
        desc.width = kWidth;
        desc.height = kHeight;
        desc.resizable = false;
        desc.offscreen = true;
        window = Window::Create(desc, &why);
    }
    error = why;
    return window.get();
}

void GlTestContext::SetUp()
{
    std::string error;
    // The skip returns from SetUp here, so nothing below runs without a context.
    if (!SharedTestWindow(error))
        GTEST_SKIP() << "no OpenGL context could be made (" << error << ")";
    renderer = Renderer::Create(&error);
    if (!renderer)
        GTEST_SKIP() << "the renderer cannot start on this OpenGL context (" << error << ")";
    // Full size, per-vertex lighting, nearest textures: pixels land where the tests work them out.
    renderer->SetSettings({1.0f, kMaxLights, false, true, TextureFilter::Nearest});
    Camera camera;
    // ProjectFromOrigin works with half of this angle, so the two must change together.
    camera.verticalFov = 60;
    camera.nearPlane = 0.1f;
    camera.farPlane = 100;
    renderer->SetCamera(camera);
    renderer->SetAmbient(Vec3(0));
    renderer->SetClearColour(Vec3(0));
}

TextureId GlTestContext::Solid(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a, int size)
{
    std::vector<std::uint8_t> pixels;
    for (int i = 0; i < size * size; ++i)
        pixels.insert(pixels.end(), {r, g, b, a});
    return renderer->CreateTexture(size, size, pixels);
}

TextureId GlTestContext::Halves(const std::array<std::uint8_t, 4>& left,
                                const std::array<std::uint8_t, 4>& right)
{
    // Columns 0 to 3 are left and 4 to 7 right. Nearest filtering keeps the edge between them
    // sharp.
    constexpr int kSide = 8;
    std::vector<std::uint8_t> pixels;
    for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) {
            const auto& c = x < kSide / 2 ? left : right;
            pixels.insert(pixels.end(), c.begin(), c.end());
        }
    }
    return renderer->CreateTexture(kSide, kSide, pixels, {TextureFilter::Nearest, false});
}

MeshInstanceId GlTestContext::AddBox(Vec3 centre, Vec3 size, TextureId texture, bool lit)
{
    LevelBox box;
    box.centre = centre;
    box.size = size;
    box.faceTextures.fill(texture);
    // The builder asks the renderer for the texture's size, so the texture must be created before
    // the box.
    MeshData data = BuildBoxMesh(
        std::span(&box, 1), [&](TextureId t) { return renderer->TextureSize(t); }, 0.5f);
    Material material;
    material.lit = lit;
    MeshInstance instance;
    instance.mesh = renderer->CreateMesh(data);
    instance.material = renderer->CreateMaterial(material);
    return renderer->CreateMeshInstance(instance);
}

Sprite GlTestContext::MakeSprite(TextureId texture, Vec3 position, float metres)
{
    Sprite s;
    s.texture = texture;
    s.pixelSize = {32, 32};
    // For 2 m this gives 16 pixels per unit, and 32 pixels then span 2 m. metres must not be zero.
    s.pixelsPerUnit = 32 / metres;
    s.pivot = {0.5f, 0.5f};
    s.world = glm::translate(Mat4(1), position);
    return s;
}

Image GlTestContext::Frame()
{
    renderer->Render(kWidth, kHeight);
    // A driver error fails the test but does not end it, and the image is still returned.
    EXPECT_EQ(renderer->Stats().apiErrors, 0) << "the driver reported errors during the frame";
    return renderer->ReadPixels();
}

std::array<int, 2> GlTestContext::ProjectFromOrigin(Vec3 p)
{
    // Half of the 60 degree field of view. The point must have z above 0, as both coordinates are
    // divided by it.
    float halfHeight = std::tan(30.0f * kDegToRad);
    float aspect = float(kWidth) / float(kHeight);
    float ndcX = p.x / (p.z * halfHeight * aspect);
    float ndcY = p.y / (p.z * halfHeight);
    // A point straight ahead gives (64, 36), the middle of the picture. y is turned round because
    // rows count downwards.
    return {int((ndcX + 1) * 0.5f * kWidth), int((1 - ndcY) * 0.5f * kHeight)};
}

std::array<int, 4> PixelAt(const Image& image, int x, int y)
{
    // Four bytes a pixel, row after row: (1, 1) in a picture 128 wide starts at byte 516. x and y
    // must lie inside the image.
    std::size_t i = (std::size_t(y) * std::size_t(image.width) + std::size_t(x)) * 4;
    return {image.rgba[i], image.rgba[i + 1], image.rgba[i + 2], image.rgba[i + 3]};
}

float Brightness(const Image& image, int x, int y)
{
    auto p = PixelAt(image, x, y);
    return (p[0] + p[1] + p[2]) / 3.0f;
}

} // namespace fs::render::test
