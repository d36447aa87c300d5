/*
 * Builds the GLSL source text for the world, sprite, debug line, 2D canvas and upscale programs.
 * The public functions at the end hand a stage body to Assemble, which puts the version header,
 * the caller's defines and, where asked, the shared frame block in front of it; the result is
 * plain text for the caller to compile. World and sprite programs exist in variants picked by
 * those defines. Both stages of one program need the same PER_PIXEL and PLAIN choice, because
 * these decide which values the vertex stage passes and the fragment stage expects.
 */
#include "engine/render/Shaders.h"

namespace fs::render::shaders {

namespace {

// The only line that changes for OpenGL ES 3.0 / WebGL2 is this one. Both precisions are set:
// a uniform read by both stages must have the same one, and ES gives whole numbers medium
// precision in fragment shaders but high in vertex shaders.
#if defined(__EMSCRIPTEN__)
const char* kGlslHeader = "#version 300 es\nprecision highp float;\nprecision highp int;\n";
#else
// GLSL accepts nothing but blanks and comments before the version directive, so this text has to
// come first, and its newline has to stay so that the defines start on a line of their own.
const char* kGlslHeader = "#version 330 core\n";
#endif

// Camera, lights and fog, shared by the level, meshes and sprites.
const char* kFrameBlock = R"(
layout(std140) uniform Frame {
    mat4 viewProjection;
    vec4 cameraPosition;   // xyz
    vec4 ambient;          // rgb
    vec4 sky;              // rgb: light from above, on each face by how much it looks up
    vec4 fogColour;        // rgb, w = 1 when fog is on
    vec4 fogParams;        // x = start, y = 1 / (end - start), z = light count
    vec4 lightPositionRange[16]; // xyz position, w = 1 / range^2
    vec4 lightColour[16];        // rgb = colour * intensity
};

// The lights that can reach what this draw covers, in the block's order (those left out would
// add exactly nothing): copies of the block's entries, so the loop reads them in a row.
// LIGHT_SLOTS is how many the program can take at most: a software rasterizer runs every pass
// of the loop whatever the count, so a draw with few lights uses a program with few slots.
#ifndef LIGHT_SLOTS
#define LIGHT_SLOTS 16
#endif
uniform int uLightCount;
uniform vec4 uLightPositionRange[16];
uniform vec4 uLightColour[16];

// Sum of the ambient, the sky light and the point lights at p. Each light falls smoothly to
// nothing at its range: (1 - d^2/r^2)^2. useNormal = 0 ignores the facing (sprites). The sky
// light keeps faces turned away from every lamp from going black: floors take all of it, walls
// about half, ceilings a little, sprites three quarters.
vec3 Lighting(vec3 p, vec3 n, float useNormal) {
    vec3 sum = ambient.rgb + sky.rgb * mix(0.75, 0.55 + 0.45 * n.y, useNormal);
    for (int k = 0; k < LIGHT_SLOTS; ++k) {
        if (k >= uLightCount) break;
        vec3 d = uLightPositionRange[k].xyz - p;
        float d2 = dot(d, d);
        float x = clamp(1.0 - d2 * uLightPositionRange[k].w, 0.0, 1.0);
        float facing = max(dot(n, d) * inversesqrt(max(d2, 1e-6)), 0.0);
        sum += uLightColour[k].rgb * (x * x * mix(1.0, facing, useNormal));
    }
    return sum;
}

float FogFactor(vec3 p) {
    float dist = distance(p, cameraPosition.xyz);
    return fogColour.w * clamp((dist - fogParams.x) * fogParams.y, 0.0, 1.0);
}
)";

std::string Assemble(const std::string& defines, const char* body, bool frameBlock)
{
    std::string s = kGlslHeader;
    // The defines go in before the frame block because the block gives LIGHT_SLOTS its default of
    // 16 only when it is not set yet. A value above 16 would index past the light arrays; with 4
    // slots and a uLightCount of 6, the loop stops after four lights. Several defines need
    // newlines between them.
    s += defines;
    // Stages that use viewProjection, Lighting or FogFactor need this block. Its std140 layout is
    // a contract with whoever fills the buffer: the light positions start at byte 144, the light
    // colours at 400, and the whole block takes 656 bytes.
    if (frameBlock)
        s += kFrameBlock;
    s += body;
    return s;
}

// Fog is worked out per vertex and interpolated: with start 10 and end 50, fogParams.y is 0.025,
// so a vertex 30 metres away gets 0.5. Without PER_PIXEL the light is computed here too, so large
// faces need enough vertices to show a nearby lamp. With it, the normal is normalised in the
// fragment stage, since interpolation shortens it.
const char* kWorldVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
uniform mat4 uModel;
uniform mat3 uNormalMatrix;
uniform float uLit;
out vec3 vUvFog; // uv, fog: one slot to interpolate, not two (a software rasterizer pays per slot)
#ifdef PER_PIXEL
out vec3 vWorldPosition;
out vec3 vNormal;
#else
out vec3 vLight;
#endif
void main() {
    vec4 world = uModel * vec4(aPosition, 1.0);
    gl_Position = viewProjection * world;
    vUvFog = vec3(aUv, FogFactor(world.xyz));
#ifdef PER_PIXEL
    vWorldPosition = world.xyz;
    vNormal = uNormalMatrix * aNormal;
#else
    vLight = uLit > 0.5 ? Lighting(world.xyz, normalize(uNormalMatrix * aNormal), 1.0) : vec3(1.0);
#endif
}
)";

// The alpha test is compiled in only with CUTOUT, because a shader that can discard may cost the
// GPU its early depth test; without it uAlphaCutoff has no effect. Emission is added after the
// light, so it shows in darkness, and fog is mixed in last, so it covers the glow as well.
const char* kWorldFragment = R"(
uniform sampler2D uAlbedo;
uniform sampler2D uEmissionMap;
uniform vec4 uColour;
uniform vec3 uEmission;
uniform float uAlphaCutoff;
uniform float uLit;
in vec3 vUvFog;
#ifdef PER_PIXEL
in vec3 vWorldPosition;
in vec3 vNormal;
#else
in vec3 vLight;
#endif
layout(location = 0) out vec4 fragColour;
void main() {
    vec2 vUv = vUvFog.xy;
    float vFog = vUvFog.z;
    vec4 albedo = texture(uAlbedo, vUv) * uColour;
#ifdef CUTOUT
    if (albedo.a < uAlphaCutoff) discard;
#endif
#ifdef PER_PIXEL
    vec3 light = uLit > 0.5 ? Lighting(vWorldPosition, normalize(vNormal), 1.0) : vec3(1.0);
#else
    vec3 light = vLight;
#endif
    vec3 emission = uEmission;
#ifdef EMISSION_MAP
    emission *= texture(uEmissionMap, vUv).rgb;
#endif
    vec3 c = albedo.rgb * light + emission;
    fragColour = vec4(mix(c, fogColour.rgb, vFog), 1.0);
}
)";

// The w of aPosition carries the layer, so the transform must use 1.0 in its place. Flat outputs
// come from a single vertex of each triangle, so all corners of a sprite must hold the same
// colour, emission and layer. The zero normal is harmless because useNormal is 0.
const char* kSpriteVertex = R"(
layout(location = 0) in vec4 aPosition;  // xyz: the corner, already placed in the world; w: layer
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColour;
layout(location = 3) in vec4 aEmission;  // rgb, a = alpha cutoff
uniform float uLit;
out vec3 vUvFog;       // as the world's
#ifndef PLAIN          // plain: white, glowing nowhere, cut out at PLAIN_CUTOFF (fewer values to pass)
flat out vec4 vColour; // the same at every corner
flat out vec4 vEmission;
#endif
flat out float vLayer; // of the picture in the sheet
#ifdef PER_PIXEL
out vec3 vWorldPosition;
#else
out vec3 vLight;
#endif
void main() {
    vec3 position = aPosition.xyz;
    gl_Position = viewProjection * vec4(position, 1.0);
    vUvFog = vec3(aUv, FogFactor(position));
#ifndef PLAIN
    vColour = aColour;
    vEmission = aEmission;
#endif
    vLayer = aPosition.w;
#ifdef PER_PIXEL
    vWorldPosition = position;
#else
    vLight = uLit > 0.5 ? Lighting(position, vec3(0.0), 0.0) : vec3(1.0);
#endif
}
)";

// PLAIN needs PLAIN_CUTOFF defined with it, and makes EMISSION_MAP irrelevant. Otherwise the
// cutoff arrives per sprite in vEmission.a; a texel whose alpha equals the cutoff is kept.
const char* kSpriteFragment = R"(
uniform highp sampler2DArray uAlbedo; // the sheet of pictures
uniform sampler2D uEmissionMap;
uniform float uLit;
in vec3 vUvFog;
#ifndef PLAIN
flat in vec4 vColour;
flat in vec4 vEmission;
#endif
flat in float vLayer;
#ifdef PER_PIXEL
in vec3 vWorldPosition;
#else
in vec3 vLight;
#endif
layout(location = 0) out vec4 fragColour;
void main() {
    vec2 vUv = vUvFog.xy;
    float vFog = vUvFog.z;
#ifdef PLAIN
    vec4 albedo = texture(uAlbedo, vec3(vUv, vLayer));
    if (albedo.a < PLAIN_CUTOFF) discard;
#else
    vec4 albedo = texture(uAlbedo, vec3(vUv, vLayer)) * vColour;
    if (albedo.a < vEmission.a) discard;
#endif
#ifdef PER_PIXEL
    vec3 light = uLit > 0.5 ? Lighting(vWorldPosition, vec3(0.0), 0.0) : vec3(1.0);
#else
    vec3 light = vLight;
#endif
#ifdef PLAIN
    vec3 c = albedo.rgb * light;
#else
    vec3 emission = vEmission.rgb;
#ifdef EMISSION_MAP
    emission *= texture(uEmissionMap, vUv).rgb;
#endif
    vec3 c = albedo.rgb * light + emission;
#endif
    fragColour = vec4(mix(c, fogColour.rgb, vFog), 1.0);
}
)";

// Lines arrive in world space and take neither light nor fog, so they keep their colour at any
// distance.
const char* kLineVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec4 aColour;
out vec4 vColour;
void main() {
    gl_Position = viewProjection * vec4(aPosition, 1.0);
    vColour = aColour;
}
)";

const char* kLineFragment = R"(
in vec4 vColour;
layout(location = 0) out vec4 fragColour;
void main() { fragColour = vColour; }
)";

// Flips y, as pixels count down while clip space points up: on an 800 x 600 target, pixel (200,
// 150) lands at (-0.5, 0.5). uTargetSize must not be zero.
const char* kCanvasVertex = R"(
layout(location = 0) in vec2 aPosition; // pixels from the top-left
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColour;
uniform vec2 uTargetSize;
out vec2 vUv;
out vec4 vColour;
void main() {
    vec2 ndc = vec2(aPosition.x / uTargetSize.x * 2.0 - 1.0, 1.0 - aPosition.y / uTargetSize.y * 2.0);
    gl_Position = vec4(ndc, 0.0, 1.0);
    vUv = aUv;
    vColour = aColour;
}
)";

// The texture is always sampled, so a plain-colour quad needs a white one bound to keep its
// colour.
const char* kCanvasFragment = R"(
uniform sampler2D uTexture;
in vec2 vUv;
in vec4 vColour;
layout(location = 0) out vec4 fragColour;
void main() { fragColour = texture(uTexture, vUv) * vColour; }
)";

// The target's rectangle as a strip of two triangles, uv from its corners: a rectangle with one
// plain texture lookup is what Mesa's software rasterizer fills fastest (it takes its 2D path,
// about twice as fast as its framebuffer blit there).
const char* kUpscaleVertex = R"(
out vec2 vUv;
void main() {
    vec2 corner = vec2(float(gl_VertexID & 1), float(gl_VertexID >> 1));
    vUv = corner;
    gl_Position = vec4(corner * 2.0 - 1.0, 0.0, 1.0);
}
)";

const char* kUpscaleFragment = R"(
uniform sampler2D uTexture;
in vec2 vUv;
layout(location = 0) out vec4 fragColour;
void main() { fragColour = texture(uTexture, vUv); }
)";

} // namespace

std::string WorldVertex(const std::string& defines)
{
    return Assemble(defines, kWorldVertex, true);
}
std::string WorldFragment(const std::string& defines)
{
    return Assemble(defines, kWorldFragment, true);
}
std::string SpriteVertex(const std::string& defines)
{
    return Assemble(defines, kSpriteVertex, true);
}
std::string SpriteFragment(const std::string& defines)
{
    return Assemble(defines, kSpriteFragment, true);
}
std::string LineVertex()
{
    return Assemble("", kLineVertex, true);
}
std::string LineFragment()
{
    return Assemble("", kLineFragment, false);
}
std::string Canvas2DVertex()
{
    return Assemble("", kCanvasVertex, false);
}
std::string Canvas2DFragment()
{
    return Assemble("", kCanvasFragment, false);
}
// Takes no vertex attributes: corners come from gl_VertexID, so it must be drawn as a strip of
// four vertices starting at 0, giving (0,0), (1,0), (0,1), (1,1).
std::string UpscaleVertex()
{
    return Assemble("", kUpscaleVertex, false);
}
std::string UpscaleFragment()
{
    return Assemble("", kUpscaleFragment, false);
}

} // namespace fs::render::shaders
