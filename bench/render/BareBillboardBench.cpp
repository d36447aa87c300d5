// The peer of the engine's sprite path: 2,000 billboards drawn by a bare OpenGL loop, with no
// engine, no renderer and no level. One texture atlas holding both pictures, one vertex buffer
// rewritten every frame (the billboards turn to a swaying camera, as EngineBench's do), one
// indexed draw, an alpha test and per-vertex fog; the crowd is sorted nearest first once, as
// a hand-written loop would. It draws at the same size as the engine's world target (the
// argument: percent of 1280x720): at full size straight into the window, below it into a colour
// + depth target of its own that is then copied up to the window: with a framebuffer blit
// (BM_BareBillboards) or as a textured rectangle, the engine's way at half size and 3/4
// (BM_BareBillboardsRectangleCopy).
//
// Compare with BM_EngineBillboardsOnly (the same 2,000 billboards, camera and fog through
// scene file, components and renderer). Run with LP_NUM_THREADS=2 SDL_VIDEODRIVER=offscreen.

#include "BenchWindow.h"
#include "engine/core/Math.h"
#include "engine/render/Gl.h"

#include <benchmark/benchmark.h>
#include <glm/ext/matrix_clip_space.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <numeric>
#include <random>
#include <vector>

namespace {

using namespace fs;

constexpr int kSprites = 2000;

const char* kVertex = R"(#version 330 core
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec2 aUv;
uniform mat4 uViewProjection;
uniform vec3 uCamera;
uniform vec2 uFog; // start, 1 / (end - start)
out vec2 vUv;
out float vFog;
void main() {
    gl_Position = uViewProjection * vec4(aPosition, 1.0);
    vUv = aUv;
    vFog = clamp((distance(aPosition, uCamera) - uFog.x) * uFog.y, 0.0, 1.0);
}
)";

const char* kFragment = R"(#version 330 core
uniform sampler2D uAtlas;
uniform vec3 uAmbient;
uniform vec3 uFogColour;
in vec2 vUv;
in float vFog;
layout(location = 0) out vec4 fragColour;
void main() {
    vec4 albedo = texture(uAtlas, vUv);
    if (albedo.a < 0.5) discard;
    fragColour = vec4(mix(albedo.rgb * uAmbient, uFogColour, vFog), 1.0);
}
)";

// Two 32x48 pictures side by side, each an opaque ellipse on clear texels (EngineBench's enemy
// and prop).
std::vector<std::uint8_t> Atlas()
{
    std::vector<std::uint8_t> px(64 * 48 * 4);
    const Vec3 base[2] = {{0.3f, 0.7f, 0.3f}, {0.8f, 0.3f, 0.2f}};
    for (int picture = 0; picture < 2; ++picture) {
        std::mt19937 rng(5 - picture);
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 32; ++x) {
                float n = 0.75f + 0.25f * float(rng() % 256) / 255.0f;
                float dx = (x + 0.5f) / 32 * 2 - 1, dy = (y + 0.5f) / 48 * 2 - 1;
                std::uint8_t* p = &px[(std::size_t(y) * 64 + std::size_t(picture * 32 + x)) * 4];
                p[0] = std::uint8_t(base[picture].r * n * 255);
                p[1] = std::uint8_t(base[picture].g * n * 255);
                p[2] = std::uint8_t(base[picture].b * n * 255);
                p[3] = dx * dx + dy * dy <= 1 ? 255 : 0;
            }
    }
    return px;
}

struct Corner
{
    float position[3];
    float uv[2];
};

void RunBareBillboards(benchmark::State& state, bool rectangleCopy)
{
    if (!bench::BenchWindow()) {
        state.SkipWithError("no OpenGL context");
        return;
    }
    const int w = bench::DrawnWidth(state.range(0)), h = bench::DrawnHeight(state.range(0));

    GLuint program = bench::LinkProgram(kVertex, kFragment);
    GLuint copyProgram =
        rectangleCopy ? bench::LinkProgram(bench::kRectangleVertex, bench::kRectangleSampled) : 0;
    GLuint copyVao = 0;
    if (rectangleCopy)
        glGenVertexArrays(1, &copyVao);

    GLuint atlas = 0;
    glGenTextures(1, &atlas);
    glBindTexture(GL_TEXTURE_2D, atlas);
    std::vector<std::uint8_t> atlasPixels = Atlas();
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 64, 48, 0, GL_RGBA, GL_UNSIGNED_BYTE, atlasPixels.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);

    GLuint fbo = 0, colour = 0, depth = 0;
    glGenFramebuffers(1, &fbo);
    glGenRenderbuffers(1, &colour);
    glGenRenderbuffers(1, &depth);
    glBindRenderbuffer(GL_RENDERBUFFER, colour);
    if (rectangleCopy) {
        glDeleteRenderbuffers(1, &colour);
        glGenTextures(1, &colour);
        glBindTexture(GL_TEXTURE_2D, colour);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    } else {
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, w, h);
    }
    glBindRenderbuffer(GL_RENDERBUFFER, depth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, w, h);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    if (rectangleCopy)
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colour, 0);
    else
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);

    // The crowd of EngineBench: the same generator, the same spread over the hall's floor.
    const Vec3 eye{0, 4.5f, 1};
    std::mt19937 rng(42);
    std::uniform_real_distribution<float> unit(0, 1);
    std::vector<Vec3> feet;
    for (int i = 0; i < kSprites; ++i) {
        float d = std::sqrt(16 + unit(rng) * (38 * 38 - 16));
        float across = (unit(rng) - 0.5f) * std::min(d * 1.6f, 23.0f);
        feet.push_back({across, 0, 1 + d});
    }
    std::vector<int> order(kSprites);
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return feet[a].z < feet[b].z; });

    std::vector<std::uint32_t> indices;
    for (std::uint32_t q = 0; q < kSprites; ++q) {
        std::uint32_t v = q * 4;
        indices.insert(indices.end(), {v, v + 1, v + 3, v, v + 3, v + 2});
    }
    GLuint vao = 0, vbo = 0, ebo = 0;
    glGenVertexArrays(1, &vao);
    glGenBuffers(1, &vbo);
    glGenBuffers(1, &ebo);
    glBindVertexArray(vao);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    glBufferData(GL_ARRAY_BUFFER, kSprites * 4 * sizeof(Corner), nullptr, GL_STREAM_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ebo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indices.size() * sizeof(std::uint32_t)), indices.data(),
                 GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Corner), nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(Corner),
                          reinterpret_cast<const void*>(offsetof(Corner, uv)));

    glUseProgram(program);
    glUniform1i(glGetUniformLocation(program, "uAtlas"), 0);
    glUniform3f(glGetUniformLocation(program, "uCamera"), eye.x, eye.y, eye.z);
    glUniform2f(glGetUniformLocation(program, "uFog"), 15.0f, 1.0f / 45.0f);
    glUniform3f(glGetUniformLocation(program, "uAmbient"), 0.15f * 1.0f, 0.15f, 0.15f);
    glUniform3f(glGetUniformLocation(program, "uFogColour"), 0.05f, 0.05f, 0.08f);
    const GLint viewProjection = glGetUniformLocation(program, "uViewProjection");
    const Mat4 projection = glm::perspectiveLH_NO(60 * kDegToRad, 16.0f / 9.0f, 0.3f, 100.0f);

    std::vector<Corner> corners(std::size_t(kSprites) * 4);
    float phase = 0;
    auto frame = [&] {
        phase += 1.0f / 60;
        Quat view = FromEuler({22, std::sin(phase * 3) * 5, 0});
        Mat4 clip = projection * glm::inverse(glm::translate(Mat4(1), eye) * glm::mat4_cast(view));
        Vec3 forward = Rotate(view, kForward);
        forward.y = 0;
        Vec3 right = glm::normalize(glm::cross(kUp, forward));
        // Corners of a 1 m x 1.5 m picture standing on its feet, facing the camera's flat view.
        for (int k = 0; k < kSprites; ++k) {
            int i = order[std::size_t(k)];
            Vec3 p = feet[std::size_t(i)];
            float u0 = i % 2 ? 0.5f : 0.0f;
            Corner* c = &corners[std::size_t(k) * 4];
            const Vec3 at[4] = {p - right * 0.5f, p + right * 0.5f, p - right * 0.5f + kUp * 1.5f,
                                p + right * 0.5f + kUp * 1.5f};
            const float us[4] = {u0, u0 + 0.5f, u0, u0 + 0.5f}, vs[4] = {1, 1, 0, 0};
            for (int j = 0; j < 4; ++j)
                c[j] = {{at[j].x, at[j].y, at[j].z}, {us[j], vs[j]}};
        }
        const bool direct = w == bench::kBenchWidth && h == bench::kBenchHeight;
        glBindFramebuffer(GL_FRAMEBUFFER, direct ? 0 : fbo);
        glViewport(0, 0, w, h);
        glClearColor(0.05f, 0.05f, 0.08f, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        glDisable(GL_CULL_FACE);
        glUseProgram(program);
        glUniformMatrix4fv(viewProjection, 1, GL_FALSE, &clip[0][0]);
        glBindTexture(GL_TEXTURE_2D, atlas);
        glBindVertexArray(vao);
        glBindBuffer(GL_ARRAY_BUFFER, vbo);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(corners.size() * sizeof(Corner)), nullptr, GL_STREAM_DRAW);
        glBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(corners.size() * sizeof(Corner)), corners.data());
        glDrawElements(GL_TRIANGLES, kSprites * 6, GL_UNSIGNED_INT, nullptr);
        if (!direct && rectangleCopy) {
            glBindFramebuffer(GL_FRAMEBUFFER, 0);
            glViewport(0, 0, bench::kBenchWidth, bench::kBenchHeight);
            glDisable(GL_DEPTH_TEST);
            glUseProgram(copyProgram);
            glBindTexture(GL_TEXTURE_2D, colour);
            glBindVertexArray(copyVao);
            glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        } else if (!direct) {
            glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
            glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
            glBlitFramebuffer(0, 0, w, h, 0, 0, bench::kBenchWidth, bench::kBenchHeight, GL_COLOR_BUFFER_BIT,
                              GL_NEAREST);
        }
        glFinish();
    };
    frame(); // first frame: the shader is compiled for the driver
    for (auto _ : state)
        frame();
    if (glGetError() != GL_NO_ERROR)
        state.SkipWithError("the driver reported OpenGL errors");

    glBindVertexArray(0);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteVertexArrays(1, &vao);
    GLuint buffers[] = {vbo, ebo};
    glDeleteBuffers(2, buffers);
    glDeleteFramebuffers(1, &fbo);
    if (rectangleCopy) {
        glDeleteTextures(1, &colour);
        glDeleteVertexArrays(1, &copyVao);
        glDeleteProgram(copyProgram);
    } else {
        glDeleteRenderbuffers(1, &colour);
    }
    glDeleteRenderbuffers(1, &depth);
    glDeleteTextures(1, &atlas);
    glDeleteProgram(program);
    state.counters["sprites"] = kSprites;
    state.counters["drawnWidth"] = w;
}

void BM_BareBillboards(benchmark::State& state)
{
    RunBareBillboards(state, false);
}
void BM_BareBillboardsRectangleCopy(benchmark::State& state)
{
    RunBareBillboards(state, true);
}

// Argument: the drawn size in percent of 1280x720 (50: Low, 75: Medium, 100: High).
BENCHMARK(BM_BareBillboards)->Arg(50)->Arg(75)->Arg(100)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BareBillboardsRectangleCopy)->Arg(50)->Arg(75)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
