#pragma once
// One offscreen window with its OpenGL context for every render test in the run, and a fresh
// renderer per test. Tests that need OpenGL skip with a message when no context can be made.

#include "engine/platform/Window.h"
#include "engine/render/Renderer.h"

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace fs::render::test {

inline constexpr int kWidth = 128;
inline constexpr int kHeight = 72;

/// The one offscreen window (kWidth x kHeight) of the run, made on first call; null, with
/// `error` set, when no OpenGL context can be made here.
Window* SharedTestWindow(std::string& error);

class GlTestContext : public ::testing::Test
{
public:
    /// Where a world point lands for a camera at the origin looking along +z with a vertical
    /// field of view of 60 degrees: pixel column and row from the top-left. Worked out here by
    /// hand, not with the renderer's matrices, so it checks them.
    static std::array<int, 2> ProjectFromOrigin(Vec3 p);

protected:
    void SetUp() override;
    void TearDown() override { renderer.reset(); }

    /// A texture of one colour (8-bit values).
    TextureId Solid(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a = 255, int size = 4);
    /// A texture whose left half is `left` and right half `right` (RGBA bytes).
    TextureId Halves(const std::array<std::uint8_t, 4>& left, const std::array<std::uint8_t, 4>& right);
    /// A lit box of level geometry with the same texture on every face.
    MeshInstanceId AddBox(Vec3 centre, Vec3 size, TextureId texture, bool lit = true);
    /// A sprite of `metres` square at `position`, facing a camera that looks along +z.
    Sprite MakeSprite(TextureId texture, Vec3 position, float metres = 1.0f);

    /// Renders one frame at kWidth x kHeight and reads it back.
    Image Frame();

    std::unique_ptr<Renderer> renderer;
};

/// RGBA of one pixel, each 0 to 255.
std::array<int, 4> PixelAt(const Image& image, int x, int y);
/// Mean of red, green and blue, 0 to 255.
float Brightness(const Image& image, int x, int y);

} // namespace fs::render::test
