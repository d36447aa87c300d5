#pragma once
// An engine with the render service on the shared offscreen context, a content folder of its
// own with a few pictures, and helpers to build small scenes in code or from a scene file.

#include "GlTestContext.h"

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/render/RenderComponents.h"
#include "engine/render/RenderService.h"

#include <filesystem>
#include <functional>
#include <string>

namespace fs::render::test {

inline constexpr double kFrameTime = 1.0 / 60.0;

/// A content folder in the temporary directory, removed afterwards.
class TempFolder
{
public:
    explicit TempFolder(const std::string& name);
    ~TempFolder();
    const std::string& Path() const { return path_; }
    /// Writes a text file at `relative` (folders made as needed).
    void Write(const std::string& relative, const std::string& text) const;
    /// Writes a `w` x `h` PNG whose pixel (x, y) is `colour(x, y)` (RGBA bytes).
    void Picture(const std::string& relative, int w, int h,
                 const std::function<std::array<std::uint8_t, 4>(int x, int y)>& colour) const;

private:
    std::string path_;
};

/// Pictures every render scene test has, 32 x 32 (one metre as a sprite):
///   art/white.png, art/red.png, art/green.png, art/grey.png (200, 200, 200),
///   art/halves.png (left half red, right half green),
///   art/dot.png (a white 16 x 16 square in the middle, clear around it).
class RenderScene : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    /// Full size, per-vertex lighting, nearest textures, no ambient light, black background:
    /// pixels land where ProjectFromOrigin says, and only lights and glow light them.
    void PixelExact();

    Scene& GetScene() { return engine->GetScene(); }
    render::Renderer& GetRenderer() { return *service->GetRenderer(); }
    std::shared_ptr<fs::Sprite> LoadSprite(const std::string& path);
    std::shared_ptr<Texture> LoadTexture(const std::string& path);

    /// An object tagged "MainCamera" at the origin looking along +z, 60 degrees.
    GameObject* AddMainCamera();
    /// A lit sprite of the given picture at `position`, facing a camera that looks along +z.
    SpriteRenderer* AddSprite(const std::string& picture, Vec3 position, const std::string& name = "Sprite");

    /// Loads a one-scene list with this scene file and starts it; false (with the errors
    /// added to the test's failure) when it does not load.
    bool LoadSceneFile(const std::string& sceneJson);

    /// One whole engine frame, then the picture it drew.
    render::Image Frame();

    /// Where a world point lands for the camera of AddMainCamera (as GlTestContext works it out).
    static std::array<int, 2> Project(Vec3 p) { return GlTestContext::ProjectFromOrigin(p); }

    std::unique_ptr<TempFolder> content;
    std::unique_ptr<Engine> engine;
    RenderService* service = nullptr;
    int sceneFiles = 0;
};

} // namespace fs::render::test
