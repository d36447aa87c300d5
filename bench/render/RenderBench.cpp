// Frame time of a level-like scene at 1280x720, offscreen (Mesa llvmpipe when there is no GPU):
// a few rooms of boxes with 16 point lights, then the same with 2,000 visible sprites.
// Run with LP_NUM_THREADS=2 SDL_VIDEODRIVER=offscreen. Each frame ends with glFinish, so the
// time is the whole frame, not just the submission.

#include "BenchWindow.h"
#include "engine/render/Renderer.h"

#include <benchmark/benchmark.h>
#include <glm/gtc/matrix_transform.hpp>

#include <cmath>
#include <cstdio>
#include <random>

namespace {

using namespace fs;
using namespace fs::render;

constexpr int kWidth = bench::kBenchWidth;
constexpr int kHeight = bench::kBenchHeight;

TextureId NoiseTexture(Renderer& r, int side, Vec3 base, unsigned seed, float alphaEllipse = 0)
{
    std::mt19937 rng(seed);
    std::vector<std::uint8_t> px;
    int w = side, h = alphaEllipse > 0 ? int(side * alphaEllipse) : side;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            float n = 0.75f + 0.25f * float(rng() % 256) / 255.0f;
            std::uint8_t a = 255;
            if (alphaEllipse > 0) {
                float dx = (x + 0.5f) / w * 2 - 1, dy = (y + 0.5f) / h * 2 - 1;
                a = dx * dx + dy * dy <= 1 ? 255 : 0;
            }
            px.insert(px.end(), {std::uint8_t(base.r * n * 255), std::uint8_t(base.g * n * 255),
                                 std::uint8_t(base.b * n * 255), a});
        }
    }
    return r.CreateTexture(w, h, px, {TextureFilter::FromQuality, alphaEllipse == 0});
}

// A 40 m hall, 6 m high, with pillars, and four 10 m side rooms joined to it by doorways; the
// camera stands at one end of the hall looking down it; 16 lights spread over hall and rooms.
struct Scene
{
    std::unique_ptr<Renderer> renderer;
    std::vector<SpriteId> sprites;
    std::vector<Vec3> spritePositions;
};

Scene BuildScene(int quality, int spriteCount)
{
    Scene s;
    s.renderer = Renderer::Create();
    Renderer& r = *s.renderer;
    r.SetQualityLevel(quality);
    TextureId wall = NoiseTexture(r, 64, {0.6f, 0.55f, 0.5f}, 1);
    TextureId floor = NoiseTexture(r, 64, {0.4f, 0.4f, 0.45f}, 2);
    TextureId ceiling = NoiseTexture(r, 64, {0.3f, 0.3f, 0.3f}, 3);
    TextureId pillar = NoiseTexture(r, 64, {0.5f, 0.3f, 0.25f}, 6);

    std::vector<LevelBox> boxes;
    auto add = [&](Vec3 centre, Vec3 size, TextureId t) {
        LevelBox b;
        b.centre = centre;
        b.size = size;
        b.faceTextures.fill(t);
        boxes.push_back(b);
    };
    const float hallW = 24, hallL = 40, hallH = 6, t = 0.4f, room = 10, door = 3;
    // The hall spans x -12..12, z 0..40.
    add({0, -t / 2, hallL / 2}, {hallW + 2 * room + 2, t, hallL}, floor);
    add({0, hallH + t / 2, hallL / 2}, {hallW + 2 * room + 2, t, hallL}, ceiling);
    add({0, hallH / 2, -t / 2}, {hallW, hallH, t}, wall);
    add({0, hallH / 2, hallL + t / 2}, {hallW, hallH, t}, wall);
    for (float side : {-1.0f, 1.0f}) {
        float x = side * hallW / 2;
        // Hall side wall with two doorways into two side rooms (centred at z = 10 and z = 30).
        for (auto [z0, z1] :
             {std::pair{0.0f, 10 - door / 2}, {10 + door / 2, 30 - door / 2}, {30 + door / 2, hallL}})
            add({x, hallH / 2, (z0 + z1) / 2}, {t, hallH, z1 - z0}, wall);
        for (float zc : {10.0f, 30.0f}) {
            float xo = x + side * room / 2;
            add({xo, hallH / 2, zc - room / 2}, {room, hallH, t}, wall);
            add({xo, hallH / 2, zc + room / 2}, {room, hallH, t}, wall);
            add({x + side * room, hallH / 2, zc}, {t, hallH, room}, wall);
        }
        for (float z : {12.0f, 24.0f, 36.0f})
            add({side * 6, hallH / 2, z}, {1, hallH, 1}, pillar);
    }
    MeshData level = BuildBoxMesh(boxes, [&](TextureId id) { return r.TextureSize(id); });
    MeshInstance inst;
    inst.mesh = r.CreateMesh(level);
    inst.material = r.CreateMaterial({});
    r.CreateMeshInstance(inst);

    std::mt19937 rng(42);
    std::uniform_real_distribution<float> unit(0, 1);
    for (int i = 0; i < 16; ++i) {
        Vec3 p = i < 12 ? Vec3((i % 3 - 1) * 8.0f, 4.5f, 4 + (i / 3) * 10.0f)
                        : Vec3((i % 2 ? 1 : -1) * (hallW / 2 + room / 2), 4.5f, i < 14 ? 10.0f : 30.0f);
        r.CreateLight({p, {1, 0.9f, 0.7f}, 1.2f, 12});
    }
    r.SetAmbient(Vec3(0.15f));
    r.SetFog({true, {0.05f, 0.05f, 0.08f}, 15, 60});

    Camera camera;
    camera.position = {0, 4.5f, 1}; // up high, so the crowd does not hide itself
    camera.rotation = FromEuler({22, 0, 0});
    camera.verticalFov = 60;
    camera.farPlane = 100;
    r.SetCamera(camera);

    // Enemy-sized sprites (1 m by 1.5 m) standing on the hall's floor inside the view, spread
    // evenly over the floor area (so more of them far than near, as in a level), facing the camera.
    TextureId enemy = NoiseTexture(r, 32, {0.8f, 0.3f, 0.2f}, 4, 1.5f);
    TextureId prop = NoiseTexture(r, 32, {0.3f, 0.7f, 0.3f}, 5, 1.5f);
    Quat facing = LookRotation(kForward);
    for (int i = 0; i < spriteCount; ++i) {
        float depth = std::sqrt(16 + unit(rng) * (38 * 38 - 16)); // area-uniform from 4 m to 38 m
        float across = (unit(rng) - 0.5f) * std::min(depth * 1.6f, hallW - 1);
        Vec3 p{across, 0, camera.position.z + depth};
        Sprite sp;
        sp.texture = i % 2 ? enemy : prop;
        sp.pixelSize = {32, 48};
        sp.pixelsPerUnit = 32;
        sp.pivot = {0.5f, 0};
        sp.world = glm::translate(Mat4(1), p) * glm::mat4_cast(facing);
        s.sprites.push_back(r.CreateSprite(sp));
        s.spritePositions.push_back(p);
    }
    return s;
}

void RunFrames(benchmark::State& state, int spriteCount, bool moveSprites)
{
    if (!bench::BenchWindow()) {
        state.SkipWithError("no OpenGL context");
        return;
    }
    int quality = static_cast<int>(state.range(0));
    Scene s = BuildScene(quality, spriteCount);
    Renderer& r = *s.renderer;
    r.Render(kWidth, kHeight); // first frame: uploads and shader builds
    r.Finish();
    float turn = 0;
    for (auto _ : state) {
        if (moveSprites) {
            // As billboards do when the camera turns: every sprite gets a new rotation.
            turn += 1.0f;
            Quat q = FromEuler({0, std::sin(turn * 0.05f) * 5, 0});
            for (std::size_t i = 0; i < s.sprites.size(); ++i)
                r.SetSpriteTransform(s.sprites[i],
                                     glm::translate(Mat4(1), s.spritePositions[i]) * glm::mat4_cast(q));
        }
        r.Render(kWidth, kHeight);
        r.Finish();
    }
    const RenderStats& st = r.Stats();
    if (st.apiErrors > 0)
        state.SkipWithError("the driver reported OpenGL errors");
    state.counters["drawCalls"] = st.drawCalls;
    state.counters["triangles"] = double(st.triangles);
    state.counters["sprites"] = st.spritesDrawn;
    state.counters["lights"] = st.lightsUsed;
    state.counters["uploadKB"] = double(st.bytesUploaded) / 1024.0;
    state.counters["renderScale"] = r.Settings().renderScale;
    state.SetLabel(QualityLevels()[static_cast<std::size_t>(quality)].name);
}

void BM_Level(benchmark::State& state)
{
    RunFrames(state, 0, false);
}
void BM_LevelWith2000Sprites(benchmark::State& state)
{
    RunFrames(state, 2000, false);
}
void BM_LevelWith2000TurningSprites(benchmark::State& state)
{
    RunFrames(state, 2000, true);
}

// Argument: the quality level (0 Very Low ... 5 Ultra).
BENCHMARK(BM_Level)->DenseRange(0, 5)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LevelWith2000Sprites)->DenseRange(0, 5)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LevelWith2000TurningSprites)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
