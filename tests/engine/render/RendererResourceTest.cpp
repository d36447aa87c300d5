// Resources refused or accepted by the renderer, quality levels and light selection.

#include "GlTestContext.h"

namespace fs::render::test {
namespace {

using RendererResources = GlTestContext;

TEST_F(RendererResources, RefusesTexturesOfImpossibleSizeOrWrongPixelCount)
{
    std::vector<std::uint8_t> four(16, 255);
    EXPECT_FALSE(renderer->CreateTexture(0, 4, four));
    EXPECT_FALSE(renderer->CreateTexture(kMaxImageSide + 1, 1, four));
    EXPECT_FALSE(renderer->CreateTexture(2, 3, four)); // needs 24 bytes
    EXPECT_TRUE(renderer->CreateTexture(2, 2, four));
}

TEST_F(RendererResources, RefusesMeshesWhoseIndicesOrRangesLeaveTheirData)
{
    MeshData mesh;
    mesh.vertices.resize(3);
    mesh.indices = {0, 1, 3};
    EXPECT_FALSE(renderer->CreateMesh(mesh));
    mesh.indices = {0, 1};
    EXPECT_FALSE(renderer->CreateMesh(mesh));
    mesh.indices = {0, 1, 2};
    mesh.ranges = {{0, 6, {}}};
    EXPECT_FALSE(renderer->CreateMesh(mesh));
    mesh.ranges = {{0xFFFFFFFFu, 3, {}}};
    EXPECT_FALSE(renderer->CreateMesh(mesh));
    mesh.ranges = {{0, 3, {}}};
    MeshId ok = renderer->CreateMesh(mesh);
    EXPECT_TRUE(ok);
    renderer->Render(kWidth, kHeight);
    EXPECT_EQ(renderer->Stats().meshBytesUploaded,
              3 * long(sizeof(Vertex)) + 3 * 4); // in the frame it was made
    renderer->Render(kWidth, kHeight);
    EXPECT_EQ(renderer->Stats().meshBytesUploaded, 0);
}

TEST_F(RendererResources, LevelChunksOutOfViewAreSkippedAndThosePartlyInViewAreDrawn)
{
    renderer->SetAmbient(Vec3(1));
    TextureId white = Solid(255, 255, 255);
    AddBox({0, 0, -10}, {4, 4, 0.2f}, white); // behind the camera
    AddBox({30, 0, 5}, {4, 4, 0.2f}, white);  // far off to the right, out of view
    AddBox({-4, 0, 6}, {6, 2, 0.2f}, white);  // straddles the left edge of the view
    Image image = Frame();
    EXPECT_GT(renderer->Stats().rangesCulled, 0);
    EXPECT_EQ(Brightness(image, 0, kHeight / 2), 255);
    // Turning round brings the first wall into view.
    Camera camera = renderer->GetCamera();
    camera.rotation = FromEuler({0, 180, 0});
    renderer->SetCamera(camera);
    EXPECT_EQ(Brightness(Frame(), kWidth / 2, kHeight / 2), 255);
}

TEST_F(RendererResources, HandMadeMeshGetsBoundsSoItIsSkippedOutOfView)
{
    MeshData triangle;
    triangle.vertices = {{{0, 0, 0}}, {{1, 0, 0}}, {{0, 1, 0}}};
    triangle.indices = {0, 2, 1};
    MeshInstance instance;
    instance.mesh = renderer->CreateMesh(triangle);
    instance.world = glm::translate(Mat4(1), Vec3(0, 0, -5)); // behind the camera
    MeshInstanceId id = renderer->CreateMeshInstance(instance);
    renderer->Render(kWidth, kHeight);
    EXPECT_EQ(renderer->Stats().rangesCulled, 1);
    EXPECT_EQ(renderer->Stats().triangles, 0);
    instance.world = glm::translate(Mat4(1), Vec3(0, 0, 5));
    renderer->SetMeshInstance(id, instance);
    renderer->Render(kWidth, kHeight);
    EXPECT_EQ(renderer->Stats().rangesCulled, 0);
    EXPECT_EQ(renderer->Stats().triangles, 1);
}

TEST_F(RendererResources, DestroyedTextureDrawsAsWhiteInsteadOfFailing)
{
    TextureId red = Solid(255, 0, 0);
    Sprite s = MakeSprite(red, {0, 0, 4});
    s.lit = false;
    renderer->CreateSprite(s);
    renderer->DestroyTexture(red);
    EXPECT_EQ(renderer->TextureSize(red), (std::array<int, 2>{0, 0}));
    EXPECT_EQ(PixelAt(Frame(), kWidth / 2, kHeight / 2), (std::array<int, 4>{255, 255, 255, 255}));
}

TEST_F(RendererResources, QualityLevelsAreNamedLowestFirstAndOutOfRangeIsRefused)
{
    const auto& levels = QualityLevels();
    ASSERT_EQ(levels.size(), 6u);
    EXPECT_EQ(levels.front().name, "Very Low");
    EXPECT_EQ(levels.back().name, "Ultra");
    for (std::size_t i = 1; i < levels.size(); ++i)
        EXPECT_GE(levels[i].settings.renderScale, levels[i - 1].settings.renderScale) << levels[i].name;
    EXPECT_TRUE(renderer->SetQualityLevel(0));
    EXPECT_EQ(renderer->Settings().renderScale, levels[0].settings.renderScale);
    EXPECT_FALSE(renderer->SetQualityLevel(6));
    EXPECT_FALSE(renderer->SetQualityLevel(-1));
    EXPECT_EQ(renderer->QualityLevelIndex(), 0);
}

TEST_F(RendererResources, SettingsOutOfRangeAreClamped)
{
    renderer->SetSettings({0.0f, 99, false, true, TextureFilter::Nearest});
    EXPECT_EQ(renderer->Settings().renderScale, 0.1f);
    EXPECT_EQ(renderer->Settings().maxLights, kMaxLights);
    renderer->Render(kWidth, kHeight); // a tiny world target still works
    EXPECT_EQ(renderer->ReadPixels().width, kWidth);
}

TEST_F(RendererResources, SixteenLightsShineAtOnceAndTheNearestAreChosenBeyondThat)
{
    renderer->SetQualityLevel(2);
    AddBox({0, 0, 5}, {40, 20, 0.2f}, Solid(255, 255, 255));
    // 16 lights along the wall, each lighting its own spot, and 4 far-away ones.
    std::vector<std::array<int, 2>> spots;
    for (int i = 0; i < 16; ++i) {
        float x = -3.75f + 0.5f * float(i);
        renderer->CreateLight({{x, 0, 4.7f}, {1, 1, 1}, 1, 0.45f});
        spots.push_back(ProjectFromOrigin({x, 0, 4.9f}));
    }
    for (int i = 0; i < 4; ++i)
        renderer->CreateLight({{0, 50, 50 + float(i)}, {1, 1, 1}, 1, 1});
    renderer->SetQualityLevel(4); // per-pixel, so each small spot is seen exactly
    Image image = Frame();
    EXPECT_EQ(renderer->Stats().lightsUsed, 16);
    for (std::size_t i = 0; i < spots.size(); ++i)
        EXPECT_GT(Brightness(image, spots[i][0], spots[i][1]), 60) << "light " << i;
}

TEST_F(RendererResources, EveryLightCountsWhateverHowManyShineOnAWallOrASprite)
{
    // n equal lights far behind the camera, all reaching the wall and the sprite in front of it
    // alike: each one more must add the same step, for every n, per vertex and per pixel.
    AddBox({0, 0, 5}, {40, 20, 0.2f}, Solid(255, 255, 255));
    renderer->CreateSprite(MakeSprite(Solid(255, 255, 255), {-1.5f, 0, 4}, 1.0f));
    auto wallAt = ProjectFromOrigin({1.5f, 0, 4.9f});
    auto spriteAt = ProjectFromOrigin({-1.5f, 0, 4});
    for (bool perPixel : {false, true}) {
        SCOPED_TRACE(perPixel ? "per pixel" : "per vertex");
        RenderSettings settings = renderer->Settings();
        settings.perPixelLighting = perPixel;
        renderer->SetSettings(settings);
        std::vector<LightId> lights;
        std::array<float, 2> last{}, step{};
        for (int n = 0; n <= kMaxLights; ++n) {
            SCOPED_TRACE(n);
            if (n > 0)
                lights.push_back(
                    renderer->CreateLight({{0, 0, -200 - float(n) * 1e-3f}, {1, 1, 1}, 0.04f, 400}));
            Image image = Frame();
            EXPECT_EQ(renderer->Stats().lightsUsed, n);
            const std::array<float, 2> now{Brightness(image, wallAt[0], wallAt[1]),
                                           Brightness(image, spriteAt[0], spriteAt[1])};
            for (std::size_t k = 0; k < 2; ++k) {
                if (n == 1) {
                    step[k] = now[k] - last[k];
                } else if (n > 1) {
                    EXPECT_NEAR(now[k] - last[k], step[k], 1.0f) << (k == 0 ? "wall" : "sprite");
                }
            }
            last = now;
        }
        EXPECT_GT(step[0], 3);
        EXPECT_GT(step[1], 3);
        for (LightId l : lights)
            renderer->DestroyLight(l);
    }
}

TEST_F(RendererResources, LightReachingIntoTheNextLevelChunkLightsItThereAndFollowsWhenItMoves)
{
    // A wall 64 m wide is cut into 16 m chunks (one draw each, each with the lights that reach
    // it). A light just left of the chunk edge at x = 0 reaches about 1.3 m past it.
    TextureId grey = Solid(200, 200, 200);
    MeshInstanceId wide = AddBox({0, 0, 5}, {64, 20, 0.2f}, grey, true);
    LightId light = renderer->CreateLight({{-0.5f, 0, 4}, {1, 1, 1}, 2, 2});
    renderer->CreateLight({{-24, 0, 4}, {1, 1, 1}, 2, 1}); // another chunk's own
    const float xs[] = {-0.8f, 0.3f, 3};
    auto brightness = [&](const Image& image, float x) {
        auto at = ProjectFromOrigin({x, 0, 4.9f});
        return Brightness(image, at[0], at[1]);
    };
    for (int quality : {1, 4}) { // per vertex and per pixel
        SCOPED_TRACE(QualityLevels()[static_cast<std::size_t>(quality)].name);
        renderer->SetQualityLevel(quality);
        renderer->SetLight(light, {{-0.5f, 0, 4}, {1, 1, 1}, 2, 2});
        Image image = Frame();
        EXPECT_GT(brightness(image, xs[0]), 100);
        EXPECT_GT(brightness(image, xs[1]), 60) << "lit across the chunk edge";
        EXPECT_LT(brightness(image, xs[2]), 3) << "out of reach";
        // Moved right by 3 m: the far spot is lit now and the first is dark.
        renderer->SetLight(light, {{2.5f, 0, 4}, {1, 1, 1}, 2, 2});
        image = Frame();
        EXPECT_GT(brightness(image, xs[2]), 100);
        EXPECT_LT(brightness(image, xs[0]), 3);
    }
    // A wall inside one chunk: one draw a frame with that light alone, before and after it moves.
    renderer->DestroyMeshInstance(wide);
    AddBox({2.5f, 0, 5}, {4, 20, 0.2f}, grey, true);
    renderer->SetLight(light, {{1, 0, 4}, {1, 1, 1}, 2, 2});
    EXPECT_GT(brightness(Frame(), 1), 100);
    renderer->SetLight(light, {{4, 0, 4}, {1, 1, 1}, 2, 2});
    Image moved = Frame();
    EXPECT_GT(brightness(moved, 4), 100);
    EXPECT_LT(brightness(moved, 1), 3);
}

TEST_F(RendererResources, LowerQualityUsesFewerLights)
{
    for (int i = 0; i < 10; ++i)
        renderer->CreateLight({{float(i), 0, 5}, {1, 1, 1}, 1, 3});
    renderer->SetQualityLevel(0);
    renderer->Render(kWidth, kHeight);
    EXPECT_EQ(renderer->Stats().lightsUsed, QualityLevels()[0].settings.maxLights);
}

TEST_F(RendererResources, ChangingALightOrTheCameraUploadsTheFrameBlockOnce)
{
    LightId light = renderer->CreateLight({{0, 0, 5}, {1, 1, 1}, 1, 3});
    renderer->Render(kWidth, kHeight);
    renderer->Render(kWidth, kHeight);
    EXPECT_EQ(renderer->Stats().frameBytesUploaded, 0);
    renderer->SetLight(light, {{0, 1, 5}, {1, 1, 1}, 1, 3});
    renderer->Render(kWidth, kHeight);
    EXPECT_GT(renderer->Stats().frameBytesUploaded, 0);
    renderer->Render(kWidth, kHeight);
    EXPECT_EQ(renderer->Stats().frameBytesUploaded, 0);
}

} // namespace
} // namespace fs::render::test
