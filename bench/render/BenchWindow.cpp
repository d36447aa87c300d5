/*
 * Gives the render benchmarks one shared offscreen window and compiles and links their shaders.
 * BenchWindow has to succeed before LinkProgram is called, because the GL calls need its context.
 * The two rectangle shaders at the end form a pair that copies a texture over the whole target.
 */
#include "BenchWindow.h"

#include <cstdio>
#include <memory>
#include <string>

namespace fs::bench {

Window* BenchWindow()
{
    // The static keeps a failed attempt too: later calls return the same null without trying or
    // printing again.
    static std::unique_ptr<Window> window = [] {
        WindowDesc desc;
        desc.width = kBenchWidth;
        desc.height = kBenchHeight;
        desc.offscreen = true;
        desc.resizable = false;
        std::string error;
        auto w = Window::Create(desc, &error);
        if (!w)
            std::fprintf(stderr, "bench: %s\n", error.c_str());
        return w;
    }();
    return window.get();
}

namespace {

GLuint Compile(GLenum type, const char* source)
{
    GLuint s = glCreateShader(type);
    glShaderSource(s, 1, &source, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[1024];
        glGetShaderInfoLog(s, sizeof log, nullptr, log);
        std::fprintf(stderr, "bench: shader: %s\n", log);
    }
    return s;
}

} // namespace

GLuint LinkProgram(const char* vertex, const char* fragment)
{
    GLuint program = glCreateProgram();
    GLuint vs = Compile(GL_VERTEX_SHADER, vertex), fs = Compile(GL_FRAGMENT_SHADER, fragment);
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    glLinkProgram(program);
    // Deleting an attached shader only marks it; GL frees it once the program is deleted, so
    // callers have just the program to release.
    glDeleteShader(vs);
    glDeleteShader(fs);
    return program;
}

const char* const kRectangleVertex = R"(#version 330 core
out vec2 vUv;
void main() {
    vec2 corner = vec2(float(gl_VertexID & 1), float(gl_VertexID >> 1));
    vUv = corner;
    gl_Position = vec4(corner * 2.0 - 1.0, 0.0, 1.0);
}
)";

const char* const kRectangleSampled = R"(#version 330 core
uniform sampler2D uSource;
in vec2 vUv;
layout(location = 0) out vec4 fragColour;
void main() { fragColour = texture(uSource, vUv); }
)";

} // namespace fs::bench
