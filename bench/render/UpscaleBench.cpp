// What it costs to bring a world drawn below full size up to the 1280x720 window, the fixed
// cost of every frame at the lower quality levels, by each way of doing it: the framebuffer
// blit the renderer uses (from a renderbuffer or a texture, nearest or linear) and a textured
// full-screen triangle (filtered lookup or texel fetch). Nothing else is drawn; each frame ends
// with glFinish. Argument: the drawn size in percent of 1280x720 (40: Very Low, 50: Low, 75:
// Medium). Run with LP_NUM_THREADS=2 SDL_VIDEODRIVER=offscreen.

#include "BenchWindow.h"
#include "engine/render/Gl.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <vector>

namespace {

using namespace fs;

// Each value fixes two things in RunUpscale: whether the source colour buffer is a texture or a
// renderbuffer, and which copy the frame makes. A new value that samples the source must be added
// to the texture test, the program test and the switch alike.
enum class Way
{
    None, // the clear alone: what is not the copy
    BlitRenderbufferNearest,
    BlitTextureNearest,
    BlitRenderbufferLinear,
    TriangleSampled,
    TriangleFetched,
    QuadSampled, // two triangles making the view's rectangle, uv from the corners
};

// Vertices 0, 1 and 2 land at (-1,-1), (3,-1) and (-1,3), so the square from -1 to 1 lies wholly
// inside the triangle and the rest is clipped away. Positions come from gl_VertexID, so no vertex
// buffer is needed.
const char* kVertex = R"(#version 330 core
void main() {
    // One triangle over the whole view.
    vec2 p = vec2(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? 3.0 : -1.0);
    gl_Position = vec4(p, 0.0, 1.0);
}
)";

// gl_FragCoord counts window pixels from their centres, so the first pixel of 1280 looks up
// 0.5/1280 and the last 1279.5/1280, both inside the texture.
const char* kSampled = R"(#version 330 core
uniform sampler2D uSource;
uniform vec2 uInverseTarget;
layout(location = 0) out vec4 fragColour;
void main() { fragColour = texture(uSource, gl_FragCoord.xy * uInverseTarget); }
)";

// ivec2 cuts off the fraction: with a scale of 0.5, pixels 0 and 1 give 0.25 and 0.75, both texel
// 0, and pixel 2 gives 1.25, texel 1. texelFetch ignores filter and wrap modes, so the scale
// itself must keep the index in range: 1279.5 * 0.5 is 639.75, texel 639.
const char* kFetched = R"(#version 330 core
uniform sampler2D uSource;
uniform vec2 uScale; // source pixels per target pixel
layout(location = 0) out vec4 fragColour;
void main() { fragColour = texelFetch(uSource, ivec2(gl_FragCoord.xy * uScale), 0); }
)";

void RunUpscale(benchmark::State& state, Way way)
{
    if (!bench::BenchWindow()) {
        state.SkipWithError("no OpenGL context");
        return;
    }
    // range(0) is the percentage, so every registration of a benchmark that ends up here must pass
    // an Arg.
    const int w = bench::DrawnWidth(state.range(0)), h = bench::DrawnHeight(state.range(0));
    // colour holds either a texture name or a renderbuffer name. This flag tells which, both at
    // creation and at deletion.
    const bool texture = way == Way::BlitTextureNearest || way == Way::TriangleSampled ||
                         way == Way::TriangleFetched || way == Way::QuadSampled;

    GLuint fbo = 0, colour = 0, depth = 0;
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    if (texture) {
        glGenTextures(1, &colour);
        glBindTexture(GL_TEXTURE_2D, colour);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        // The default minifying filter expects mipmaps, and with only level 0 present the texture
        // would be incomplete and not readable. Nearest also means the sampled ways read one texel
        // per pixel.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colour, 0);
    } else {
        glGenRenderbuffers(1, &colour);
        glBindRenderbuffer(GL_RENDERBUFFER, colour);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, w, h);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour);
    }
    // Depth is cleared with the colour each frame, but nothing is tested against it and no copy
    // reads it.
    glGenRenderbuffers(1, &depth);
    glBindRenderbuffer(GL_RENDERBUFFER, depth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, w, h);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);

    GLuint program = 0, vao = 0;
    if (way == Way::TriangleSampled || way == Way::TriangleFetched || way == Way::QuadSampled) {
        program = way == Way::QuadSampled
                      ? bench::LinkProgram(bench::kRectangleVertex, bench::kRectangleSampled)
                      : bench::LinkProgram(kVertex, way == Way::TriangleSampled ? kSampled : kFetched);
        glUseProgram(program);
        // The sampler reads texture unit 0, so the frame's glBindTexture relies on that unit being
        // the active one.
        glUniform1i(glGetUniformLocation(program, "uSource"), 0);
        // A program without one of these uniforms yields location -1, which glUniform ignores, so
        // both can be set whichever shader was linked.
        glUniform2f(glGetUniformLocation(program, "uInverseTarget"), 1.0f / bench::kBenchWidth,
                    1.0f / bench::kBenchHeight);
        glUniform2f(glGetUniformLocation(program, "uScale"), float(w) / bench::kBenchWidth,
                    float(h) / bench::kBenchHeight);
        // A core profile refuses to draw without a bound vertex array, even an empty one.
        glGenVertexArrays(1, &vao);
    }

    auto frame = [&] {
        // The world's part of a frame, reduced to its clear.
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        // The triangle and quad ways leave the window's framebuffer and viewport set, so each
        // frame puts back its own.
        glViewport(0, 0, w, h);
        glClearColor(0.2f, 0.3f, 0.4f, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        switch (way) {
        case Way::None:
            break;
        case Way::BlitRenderbufferNearest:
        case Way::BlitTextureNearest:
        case Way::BlitRenderbufferLinear:
            glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
            glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
            glBlitFramebuffer(0, 0, w, h, 0, 0, bench::kBenchWidth, bench::kBenchHeight, GL_COLOR_BUFFER_BIT,
                              way == Way::BlitRenderbufferLinear ? GL_LINEAR : GL_NEAREST);
            break;
        case Way::TriangleSampled:
        case Way::TriangleFetched:
        case Way::QuadSampled:
            // The source texture is attached to fbo, so drawing must move to the window first:
            // sampling a texture while rendering into it is undefined.
            glBindFramebuffer(GL_FRAMEBUFFER, 0);
            glViewport(0, 0, bench::kBenchWidth, bench::kBenchHeight);
            // The window's depth buffer is not cleared here, so a depth test could reject the
            // copy.
            glDisable(GL_DEPTH_TEST);
            glDisable(GL_BLEND);
            glUseProgram(program);
            glBindTexture(GL_TEXTURE_2D, colour);
            glBindVertexArray(vao);
            if (way == Way::QuadSampled)
                glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
            else
                glDrawArrays(GL_TRIANGLES, 0, 3);
            break;
        }
        glFinish();
    };
    // An untimed frame takes the first-use costs out of the loop.
    frame();
    for (auto _ : state)
        frame();
    // OpenGL keeps an error flag until it is read, so one check after the loop also catches errors
    // from the setup and costs no measured time. The cleanup below still runs.
    if (glGetError() != GL_NO_ERROR)
        state.SkipWithError("the driver reported OpenGL errors");

    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glBindVertexArray(0);
    // Both names stay 0 for the clear alone and for the blits.
    if (vao)
        glDeleteVertexArrays(1, &vao);
    if (program)
        glDeleteProgram(program);
    glDeleteFramebuffers(1, &fbo);
    if (texture)
        glDeleteTextures(1, &colour);
    else
        glDeleteRenderbuffers(1, &colour);
    glDeleteRenderbuffers(1, &depth);
    state.counters["drawnWidth"] = w;
}

// The baseline: subtracting its time from another way's at the same percentage leaves roughly the
// cost of the copy.
void BM_UpscaleNone(benchmark::State& state)
{
    RunUpscale(state, Way::None);
}
void BM_UpscaleBlitNearest(benchmark::State& state)
{
    RunUpscale(state, Way::BlitRenderbufferNearest);
}
// Differs from BM_UpscaleBlitNearest only in the source's storage.
void BM_UpscaleBlitNearestFromTexture(benchmark::State& state)
{
    RunUpscale(state, Way::BlitTextureNearest);
}
void BM_UpscaleBlitLinear(benchmark::State& state)
{
    RunUpscale(state, Way::BlitRenderbufferLinear);
}
void BM_UpscaleTriangleSampled(benchmark::State& state)
{
    RunUpscale(state, Way::TriangleSampled);
}
void BM_UpscaleTriangleFetched(benchmark::State& state)
{
    RunUpscale(state, Way::TriangleFetched);
}

void BM_UpscaleQuadSampled(benchmark::State& state)
{
    RunUpscale(state, Way::QuadSampled);
}

// Real time is used because a software driver rasterises on its own threads, whose work the main
// thread's CPU time would miss. Every way runs at 50, so that is the size at which all of them can
// be compared.
BENCHMARK(BM_UpscaleQuadSampled)->Arg(40)->Arg(50)->Arg(75)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_UpscaleNone)->Arg(50)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_UpscaleBlitNearest)->Arg(40)->Arg(50)->Arg(75)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_UpscaleBlitNearestFromTexture)->Arg(50)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_UpscaleBlitLinear)->Arg(50)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_UpscaleTriangleSampled)->Arg(50)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_UpscaleTriangleFetched)->Arg(40)->Arg(50)->Arg(75)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
