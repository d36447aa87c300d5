/*
 * Builds a complete small engine around an offscreen window and gives a test a content folder to
 * load from. SetUp writes the pictures first, then starts the engine on that folder and hands it
 * the renderer inside the render service, which the engine owns from then on. A test fills the
 * scene with objects or from a scene file and calls Frame, which runs the engine once and reads
 * the result back. Engine and folder last for one test, while the window is shared.
 */
#include "RenderSceneFixture.h"

#include "engine/core/Log.h"

#include <fstream>
#include <unistd.h>

namespace fs::render::test {

// The process id in the folder name keeps test programs running at the same time apart. Anything
// left under the same name is deleted first, so a test never sees old files.
TempFolder::TempFolder(const std::string& name)
{
    namespace sfs = std::filesystem;
    path_ = (sfs::temp_directory_path() / ("flatshot-render-" + name + "-" + std::to_string(::getpid())))
                .string();
    sfs::remove_all(path_);
    sfs::create_directories(path_);
}

TempFolder::~TempFolder()
{
    std::error_code ec;
    // The form that takes an error code does not throw when files cannot be deleted; an exception
    // leaving a destructor would end the whole test program.
    std::filesystem::remove_all(path_, ec);
}

void TempFolder::Write(const std::string& relative, const std::string& text) const
{
    std::filesystem::path p = std::filesystem::path(path_) / relative;
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p) << text;
}

void TempFolder::Picture(const std::string& relative, int w, int h,
                         const std::function<std::array<std::uint8_t, 4>(int, int)>& colour) const
{
    Image image;
    image.width = w;
    image.height = h;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            auto c = colour(x, y);
            // Pixels are appended row by row from the top, four bytes each, so the loops must keep
            // y outside and x inside.
            image.rgba.insert(image.rgba.end(), c.begin(), c.end());
        }
    std::filesystem::path p = std::filesystem::path(path_) / relative;
    std::filesystem::create_directories(p.parent_path());
    std::string error;
    // ASSERT_TRUE only leaves this helper. The failure is recorded, but the caller goes on to its
    // next line.
    ASSERT_TRUE(WritePngFile(p.string(), image, &error)) << error;
}

void RenderScene::SetUp()
{
    std::string error;
    // Skipping also returns from SetUp, so the test body does not run and engine and service stay
    // null. TearDown still runs, and resetting empty pointers does no harm.
    if (!SharedTestWindow(error))
        GTEST_SKIP() << "no OpenGL context could be made (" << error << ")";
    auto renderer = Renderer::Create(&error);
    if (!renderer)
        GTEST_SKIP() << "the renderer cannot start on this OpenGL context (" << error << ")";
    RegisterRenderTypes();

    // Must exist before the engine, whose configuration takes the path. Naming it after the
    // running test gives each test its own folder.
    content = std::make_unique<TempFolder>(::testing::UnitTest::GetInstance()->current_test_info()->name());
    auto solid = [](std::uint8_t r, std::uint8_t g, std::uint8_t b) {
        return [=](int, int) { return std::array<std::uint8_t, 4>{r, g, b, 255}; };
    };
    content->Picture("art/white.png", 32, 32, solid(255, 255, 255));
    content->Picture("art/red.png", 32, 32, solid(255, 0, 0));
    content->Picture("art/green.png", 32, 32, solid(0, 255, 0));
    content->Picture("art/grey.png", 32, 32, solid(200, 200, 200));
    content->Picture("art/halves.png", 32, 32, [](int x, int) {
        return x < 16 ? std::array<std::uint8_t, 4>{255, 0, 0, 255}
                      : std::array<std::uint8_t, 4>{0, 255, 0, 255};
    });
    content->Picture("art/dot.png", 32, 32, [](int x, int y) {
        bool in = x >= 8 && x < 24 && y >= 8 && y < 24;
        return in ? std::array<std::uint8_t, 4>{255, 255, 255, 255} : std::array<std::uint8_t, 4>{0, 0, 0, 0};
    });

    EngineConfig config;
    config.contentDir = content->Path();
    engine = std::make_unique<Engine>(config);
    service = engine->AddSubsystem(std::make_unique<RenderService>(*engine, std::move(renderer)));
    service->SetTargetSize(kWidth, kHeight);
    PixelExact();
}

void RenderScene::TearDown()
{
    // The engine goes first because it works from the folder. It takes the render service with it,
    // so service must not be used after this.
    engine.reset();
    content.reset();
}

void RenderScene::PixelExact()
{
    GetRenderer().SetSettings({1.0f, kMaxLights, false, true, TextureFilter::Nearest});
    // This holds for scenes built in code. A scene file brings its own ambient light and
    // background, or their defaults, and replaces both values.
    GetRenderer().SetAmbient(Vec3(0));
    GetRenderer().SetClearColour(Vec3(0));
}

std::shared_ptr<fs::Sprite> RenderScene::LoadSprite(const std::string& path)
{
    LoadErrors errors;
    auto sprite = engine->Assets().Load<fs::Sprite>(path, &errors);
    // ASSERT_TRUE cannot be used in a function that returns a value, so after a failed load the
    // test goes on with a null sprite.
    EXPECT_TRUE(sprite) << (errors.empty() ? path : errors.front().ToString());
    return sprite;
}

std::shared_ptr<Texture> RenderScene::LoadTexture(const std::string& path)
{
    LoadErrors errors;
    auto texture = engine->Assets().Load<Texture>(path, &errors);
    EXPECT_TRUE(texture) << (errors.empty() ? path : errors.front().ToString());
    return texture;
}

GameObject* RenderScene::AddMainCamera()
{
    GameObject* o = GetScene().CreateObject("Main Camera");
    o->SetTag("MainCamera");
    o->AddComponent<fs::Camera>()->nearClipPlane = 0.1f;
    return o;
}

SpriteRenderer* RenderScene::AddSprite(const std::string& picture, Vec3 position, const std::string& name)
{
    GameObject* o = GetScene().CreateObject(name);
    o->SetPosition(position);
    auto* sr = o->AddComponent<SpriteRenderer>();
    sr->sprite = LoadSprite(picture);
    return sr;
}

bool RenderScene::LoadSceneFile(const std::string& sceneJson)
{
    // A new name for every call, so a second scene loaded in the same test does not reuse the
    // first one's file. The list is overwritten and always holds just the newest scene at index 0.
    std::string file = "scenes/test" + std::to_string(sceneFiles++) + ".json";
    content->Write(file, sceneJson);
    content->Write("scenes.json", "{\"scenes\": [{\"name\": \"Test\", \"file\": \"" + file + "\"}]}");
    LoadErrors errors;
    // The scene is started only if the list was read. Both steps collect into the same errors,
    // which are then reported one by one.
    if (!engine->LoadSceneList("scenes.json", &errors) || !engine->LoadSceneNow(0, &errors)) {
        for (const LoadError& e : errors)
            ADD_FAILURE() << e.ToString();
        return false;
    }
    return true;
}

Image RenderScene::Frame()
{
    engine->Frame(kFrameTime);
    // Checked on every frame, so a test whose pixels happen to be right still fails when OpenGL
    // reported an error.
    EXPECT_EQ(GetRenderer().Stats().apiErrors, 0) << "the driver reported errors during the frame";
    return service->ReadPixels();
}

} // namespace fs::render::test
