/*
 * Turns a pair of GLSL sources into a linked program and caches its uniform locations. Build
 * compiles both stages, links them, then sets the uniform block binding and sampler units, which
 * stay with the program. Location needs a program that has been built, and the destructor deletes
 * it, so a current GL context is needed there as well.
 */
#include "engine/render/GlProgram.h"

#include "engine/render/Shaders.h"

#include <vector>

namespace fs::render {

namespace {

// Returns 0 on failure, which is never the name of a valid shader. The error text is prefixed with
// the stage that failed.
GLuint Compile(GLenum stage, const std::string& source, std::string* error)
{
    GLuint shader = glCreateShader(stage);
    const char* text = source.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        GLint length = 0;
        glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
        // At least one zeroed byte is kept, so data() is a terminated string even if the driver
        // reports an empty log.
        std::vector<char> log(static_cast<std::size_t>(length > 0 ? length : 1), '\0');
        glGetShaderInfoLog(shader, static_cast<GLsizei>(log.size()), nullptr, log.data());
        if (error)
            *error =
                std::string(stage == GL_VERTEX_SHADER ? "vertex" : "fragment") + " shader: " + log.data();
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

} // namespace

GlProgram::~GlProgram()
{
    if (program)
        glDeleteProgram(program);
}

bool GlProgram::Build(const std::string& vertexSource, const std::string& fragmentSource, std::string* error)
{
    GLuint vs = Compile(GL_VERTEX_SHADER, vertexSource, error);
    if (!vs)
        return false;
    GLuint fs = Compile(GL_FRAGMENT_SHADER, fragmentSource, error);
    if (!fs) {
        // No program owns the vertex shader yet, so it has to be deleted here.
        glDeleteShader(vs);
        return false;
    }
    program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    glLinkProgram(program);
    // Deleting an attached shader only marks it; GL frees it once the program it is attached to is
    // gone.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok) {
        GLint length = 0;
        glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
        std::vector<char> log(static_cast<std::size_t>(length > 0 ? length : 1), '\0');
        glGetProgramInfoLog(program, static_cast<GLsizei>(log.size()), nullptr, log.data());
        if (error)
            *error = std::string("link: ") + log.data();
        glDeleteProgram(program);
        // Cleared so that the destructor does not delete the same name again.
        program = 0;
        return false;
    }
    // The binding point is set from here because GLSL 3.30 and ES 3.00 have no binding qualifier
    // for blocks. Programs without an active Frame block skip this.
    GLuint block = glGetUniformBlockIndex(program, "Frame");
    if (block != GL_INVALID_INDEX)
        glUniformBlockBinding(program, block, shaders::kFrameBlockBinding);
    // Sampler units are fixed: 0 albedo (or the 2D texture), 1 emission map.
    glUseProgram(program);
    // glUniform1i writes to the program in use, hence the glUseProgram call before it. The program
    // stays in use after Build returns.
    if (GLint l = Location("uAlbedo"); l >= 0)
        glUniform1i(l, 0);
    if (GLint l = Location("uTexture"); l >= 0)
        glUniform1i(l, 0);
    if (GLint l = Location("uEmissionMap"); l >= 0)
        glUniform1i(l, 1);
    return true;
}

// A result of -1 is cached as well, so a missing uniform is asked of the driver only once.
GLint GlProgram::Location(const char* name)
{
    auto it = locations.find(name);
    if (it != locations.end())
        return it->second;
    GLint l = glGetUniformLocation(program, name);
    locations.emplace(name, l);
    return l;
}

} // namespace fs::render
