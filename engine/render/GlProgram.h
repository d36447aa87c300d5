#pragma once
// One linked GLSL program with its uniform locations looked up once (internal to the renderer).

#include "engine/render/Gl.h"

#include <string>
#include <unordered_map>

namespace fs::render {

class GlProgram
{
public:
    GlProgram() = default;
    ~GlProgram();
    GlProgram(const GlProgram&) = delete;
    GlProgram& operator=(const GlProgram&) = delete;

    /// Compiles and links; on failure returns false and `error` holds the driver's log.
    bool Build(const std::string& vertexSource, const std::string& fragmentSource, std::string* error);
    GLuint Id() const { return program; }
    /// -1 when the program has no such active uniform (setting it is then a no-op).
    GLint Location(const char* name);

private:
    GLuint program = 0;
    std::unordered_map<std::string, GLint> locations;
};

} // namespace fs::render
