/*
 * Draws a world of meshes, sprites, point lights and debug lines with OpenGL, and 2D quads and
 * lines on top of it. Callers create records and get handles back; most setters only store values,
 * and Render turns the stored state into GPU work. Each frame refreshes the sprite sheets first,
 * then uploads sprites and the frame block, whose view planes drive the culling, then draws opaque
 * meshes, cut-out meshes, sprites and lines, scales the picture up if needed and draws the canvas.
 * Lines and quads last for one Render, while the other records stay until they are destroyed. A
 * handle that no longer names anything is skipped or drawn white, so records may go in any order.
 * The graphics context must be current for the whole life of the renderer, its destructor
 * included.
 */
#include "engine/render/Renderer.h"

#include "engine/core/Log.h"
#include "engine/render/GlProgram.h"
#include "engine/render/HandlePool.h"
#include "engine/render/Shaders.h"
#include "engine/render/SpriteBatcher.h"

#include "engine/render/Gl.h"
#include <glm/ext/matrix_clip_space.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstring>
#include <limits>
#include <numeric>

namespace fs::render {

namespace {

// Render clamps both sides of its target to 1 up to this.
constexpr int kMaxTargetSide = 16384;
// 16,777,216 vertices and, below, 50,331,648 indices, three per vertex; CreateMesh refuses larger
// data.
constexpr std::size_t kMaxMeshVertices = 16u << 20;
constexpr std::size_t kMaxMeshIndices = 48u << 20;
// Debug lines and 2D quads are rebuilt every frame; past these a frame's extra ones are dropped
// so a runaway caller cannot grow memory without bound.
constexpr std::size_t kMaxLineVertices = 2u << 20;
// 6,291,456 vertices, which at six per quad is 1,048,576 quads in a frame.
constexpr std::size_t kMaxCanvasVertices = 6u << 20;
// Things wholly farther than the fog's end by this much are left out when the fog hides them
// fully. The margin covers fog worked out per vertex: a pixel past the end on a face whose
// corner lies before it (level faces are cut into cells of 2 m at most) is not quite all fog,
// so a sprite in front of it must still be drawn.
constexpr float kFogCullMargin = 4.0f;

// The one place where our world (left-handed, x right, y up, z forward) meets OpenGL's clip
// space: the view matrix keeps our axes (camera looks along +z), and the left-handed
// projection sends +z into the screen with depth -1..1.
Mat4 ClipFromWorld(const Camera& camera, float aspect)
{
    // The rotation is normalized because mat4_cast expects a unit quaternion; any other length
    // would put scale or skew into the view.
    Mat4 cameraToWorld =
        glm::translate(Mat4(1), camera.position) * glm::mat4_cast(glm::normalize(camera.rotation));
    // Kept off 0 and 180 degrees, where the tangent of the half angle is zero or has no finite
    // value and the projection breaks down.
    float fov = std::clamp(camera.verticalFov, 1.0f, 179.0f) * kDegToRad;
    // The projection divides by far minus near, so near stays above zero and far at least 0.1%
    // beyond it. With near 0.1 and far 0, far becomes 0.1001.
    float nearPlane = std::max(camera.nearPlane, 1e-4f);
    float farPlane = std::max(camera.farPlane, nearPlane * 1.001f);
    return glm::perspectiveLH_NO(fov, aspect, nearPlane, farPlane) * glm::inverse(cameraToWorld);
}

// std140 layout of the shaders' Frame block.
struct FrameBlock
{
    // Column by column, as glm stores it. The vectors below are four floats wide because std140
    // starts each vec3 and each array element on a 16-byte boundary.
    float viewProjection[16];
    float cameraPosition[4];
    float ambient[4];
    float sky[4];
    // The fourth value is 1 when fog is on, else 0.
    float fogColour[4];
    // Fog start, one over the fog's length, the number of lights used, and a spare zero.
    float fogParams[4];
    // The fourth value is one over the range squared, not the range itself.
    float lightPositionRange[kMaxLights][4];
    // Colour already multiplied by intensity.
    float lightColour[kMaxLights][4];
};
// 64 bytes of matrix, 5 * 16 of single vectors and 2 * 16 * 16 for sixteen lights make 656.
// Changing kMaxLights or adding a field must be matched in the shaders.
static_assert(sizeof(FrameBlock) == 656, "must match the std140 Frame block");

// One texture's OpenGL name and what is needed to filter it and to find its copy in a sprite
// sheet. The record frees nothing itself: DestroyTexture and the destructor of Impl delete the
// name.
struct TextureRecord
{
    GLuint name = 0;
    int width = 0;
    int height = 0;
    TextureOptions options;
    // The filter set on the texture now. ApplyFilter never settles on FromQuality, so with this
    // start value its first call always sets a filter.
    TextureFilter applied = TextureFilter::FromQuality;
    // Once true it stays true, and UpdateTexture then rebuilds the smaller levels after each
    // change.
    bool hasMipmaps = false;
    int sheet = -1; ///< the sprite sheet holding a copy of it, if a sprite shows it
    // Means something only while sheet is not negative; both are set and reset together.
    int layer = -1;
};

// A texture array holding sprite pictures of one size, wrap and filtering, so that sprites of
// all of them draw with one call. A layer is a copy of the picture's own texture, made on the
// GPU when a sprite first shows it and again whenever the picture changes; the same filter on
// the same texels (mipmaps made the same way) gives the same pixels as the texture itself.
struct SpriteSheet
{
    // Zero until UpdateSheets first has something to copy.
    GLuint name = 0;
    int width = 0;
    int height = 0;
    // Size, filter and wrap are fixed when the sheet is made; a picture that differs in one of
    // them goes to another sheet.
    TextureFilter filter = TextureFilter::Nearest;
    bool repeat = false;
    std::vector<TextureId> layers; ///< the picture in each layer; none: free
    int capacity = 0;              ///< layers the storage holds
    // May name a layer twice, or one freed since it was queued; UpdateSheets sorts that out.
    std::vector<int> toCopy;       ///< layers whose picture is to be copied in
};

// The vertex array, its two buffers and the ranges drawn from them. The names are plain numbers,
// so copying or moving a record neither duplicates nor frees anything on the GPU.
struct MeshRecord
{
    GLuint vao = 0, vbo = 0, ebo = 0;
    // Never empty after CreateMesh, which also works out missing bounds for ranges that have
    // indices.
    std::vector<MeshRange> ranges;
};

// Copied to the GPU as it stands; the attribute pointers in Init follow this layout through sizeof
// and offsetof.
struct LineVertex
{
    Vec3 position;
    Vec4 colour;
};

// Position in target pixels, y counting down from the top. Init describes this layout to OpenGL as
// well.
struct CanvasVertex
{
    Vec2 position;
    Vec2 uv;
    Vec4 colour;
};

// A run of neighbouring canvas vertices that share primitive type, texture and scissor and so draw
// with one call. Commands are drawn in the order they were added, which makes later ones cover
// earlier ones.
struct CanvasCommand
{
    GLenum mode = GL_TRIANGLES;
    TextureId texture;
    std::optional<Rect> scissor;
    GLint first = 0;
    GLsizei count = 0;
};

// Whether no pixel centre of a row of `to` pixels, upscaled nearest from `from` texels, falls
// exactly on an edge between two texels: (x + 0.5) * from / to is never whole. Only then does a
// textured rectangle pick the same texels as the framebuffer blit whatever the rounding (at
// half size, 3/4 and any whole factor it does; at 2/5 every fifth pixel sits on an edge).
bool SamplesMissTexelEdges(int from, int to)
{
    // With the fraction reduced to f/t, the sample is (2x + 1) * f / (2t), which is whole for some
    // x just when f is even and t odd. 800 to 1200 reduces to 2/3, and pixel 1 gives 1.5 * 2/3 =
    // 1, an edge; 600 to 1200 reduces to 1/2, and (2x + 1) / 4 is never whole.
    int g = std::gcd(from, to);
    return !((from / g) % 2 == 0 && (to / g) % 2 == 1);
}

// Two absent rectangles count as the same. Numbers are compared exactly, so a scissor differing by
// a hair only costs one more draw call.
bool SameRect(const std::optional<Rect>& a, const std::optional<Rect>& b)
{
    if (a.has_value() != b.has_value())
        return false;
    // Here either both are present or neither is, so testing one is enough.
    return !a || (a->x == b->x && a->y == b->y && a->width == b->width && a->height == b->height);
}

bool UsesMipmaps(TextureFilter f)
{
    return f == TextureFilter::NearestMipmap || f == TextureFilter::LinearMipmap;
}

// Works on whichever texture is bound to the target at the call.
void SetFilter(GLenum target, TextureFilter f)
{
    GLint minFilter = f == TextureFilter::Nearest         ? GL_NEAREST
                      : f == TextureFilter::Linear        ? GL_LINEAR
                      : f == TextureFilter::NearestMipmap ? GL_NEAREST_MIPMAP_NEAREST
                                                          : GL_LINEAR_MIPMAP_LINEAR;
    // Magnifying never reads the smaller levels, so both mipmap filters come down to plain linear
    // or nearest here.
    GLint magFilter =
        (f == TextureFilter::Linear || f == TextureFilter::LinearMipmap) ? GL_LINEAR : GL_NEAREST;
    glTexParameteri(target, GL_TEXTURE_MIN_FILTER, minFilter);
    glTexParameteri(target, GL_TEXTURE_MAG_FILTER, magFilter);
}

// Programs come with room for this many lights; a draw takes the smallest that holds its lights.
constexpr int kLightSlots[] = {0, 1, 2, 4, 8, kMaxLights};
constexpr int kSlotChoices = static_cast<int>(std::size(kLightSlots));
// Three yes/no bits give 8 combinations for each light slot choice.
constexpr int kVariants = 8 * kSlotChoices;

// Packs the shader choices into an index below kVariants: the three flags in bits 0 to 2, the
// light slot choice from bit 3 up. Per pixel with an emission map and 3 lights takes slot choice 3
// (room for 4), giving 1 + 4 + 24 = 29.
int Variant(bool perPixel, bool cutout, bool emissionMap, int lights)
{
    int slots = 0;
    // Stops at the last entry even if more lights are asked for, so the index stays inside the
    // program arrays.
    while (slots + 1 < kSlotChoices && kLightSlots[slots] < lights)
        ++slots;
    return (perPixel ? 1 : 0) | (cutout ? 2 : 0) | (emissionMap ? 4 : 0) | (slots << 3);
}

// For sprites the cut-out bit means the plain program (every sprite of the batch plain).
std::string Defines(int variant, bool sprite)
{
    // Unpacks what Variant packed, so the two must change together. Variant 29 for a mesh defines
    // PER_PIXEL, EMISSION_MAP and LIGHT_SLOTS 4.
    std::string d;
    if (variant & 1)
        d += "#define PER_PIXEL\n";
    // The cutoff comes from the batcher's own constant, so the shader and the code that sorts
    // sprites into plain batches use the same number.
    if ((variant & 2) && sprite)
        d += "#define PLAIN\n#define PLAIN_CUTOFF " + std::to_string(SpriteBatcher::kPlainCutoff) + "\n";
    else if (variant & 2)
        d += "#define CUTOUT\n";
    if (variant & 4)
        d += "#define EMISSION_MAP\n";
    d += "#define LIGHT_SLOTS " + std::to_string(kLightSlots[variant >> 3]) + "\n";
    return d;
}

} // namespace

// Everything the renderer holds: the records behind the handles, the OpenGL objects, and the lists
// gathered for the next frame. Caches such as lastFrame and sentLists mirror what OpenGL was last
// given, so code that changes the matching OpenGL state must keep them in step.
struct Renderer::Impl
{
    HandlePool<TextureRecord, TextureTag> textures;
    HandlePool<MeshRecord, MeshTag> meshes;
    HandlePool<Material, MaterialTag> materials;
    HandlePool<MeshInstance, MeshInstanceTag> instances;
    HandlePool<PointLight, LightTag> lights;
    // Calls back into PlaceSprite to learn the sheet and layer of a picture.
    SpriteBatcher sprites;
    std::vector<SpriteSheet> sheets;         // the first holds the white picture of sprites without one
    std::vector<TextureId> replacedPictures; // left their sheet since the last frame
    // Used only to read from textures while they are copied into sheets; made at the first copy.
    GLuint copyFbo = 0;
    // Init replaces this with the driver's own limit, kept within 1 to 2048.
    int maxSheetLayers = 256;

    Camera camera;
    Fog fog;
    Vec3 ambient{0};
    Vec3 sky{0};
    Vec3 clearColour{0};
    RenderSettings settings;
    // -1 when the settings were given directly and not taken from a quality level.
    int qualityIndex = -1;

    std::unique_ptr<GlProgram> worldPrograms[kVariants];
    std::unique_ptr<GlProgram> spritePrograms[kVariants];
    // First index 0 for world programs and 1 for sprites. Remembering a failure keeps a broken
    // variant from being compiled and logged again at every draw.
    bool programFailed[2][kVariants] = {};
    GlProgram lineProgram;
    GlProgram canvasProgram;
    GlProgram upscaleProgram;
    GLuint upscaleVao = 0; // none of its own attributes: the corners come from the vertex number

    GLuint frameUbo = 0;
    // The block as the GPU has it. SetLightList also reads the light values from here.
    FrameBlock lastFrame{};
    // The buffer's contents are undefined at first, so the first block is sent whatever lastFrame
    // holds.
    bool frameUploaded = false;
    GLuint whiteTexture = 0;

    // The smaller world target used when renderScale < 1: a colour texture (drawn up to the
    // target as a textured rectangle) and a depth renderbuffer.
    GLuint sceneFbo = 0, sceneColour = 0, sceneDepth = 0;
    // The size the scene target was last made with.
    int sceneWidth = 0, sceneHeight = 0;

    // Two vertices per line: those hidden by the world, and those drawn over it.
    std::vector<LineVertex> depthLines, topLines;
    GLuint lineVao = 0, lineVbo = 0;
    std::vector<CanvasVertex> canvasVertices;
    std::vector<CanvasCommand> canvasCommands;
    GLuint canvasVao = 0, canvasVbo = 0;

    RenderStats stats;
    // Textures and meshes are uploaded between frames, so their bytes wait here until the next
    // Render reports them.
    long long pendingTextureBytes = 0;
    long long pendingMeshBytes = 0;

    // Where and how large the last frame was drawn, for ReadPixels.
    GLint lastTarget = 0;
    int lastWidth = 0, lastHeight = 0;

    ~Impl();
    bool Init(std::string* error);
    GlProgram* Program(bool sprite, int variant);
    GLuint TextureName(TextureId id) const;
    void ApplyFilter(TextureId id, TextureRecord& t);
    SpriteBatcher::Placement PlaceSprite(TextureId id);
    void LeaveSheet(TextureId id, TextureRecord& t);
    /// Places again the sprites of pictures that left their sheet, and copies new and changed
    /// pictures into their layers.
    void UpdateSheets();
    void EnsureSceneTarget(int width, int height);
    long long UploadFrameBlock(float aspect);
    void DrawMeshes(bool cutoutPass);
    bool InView(Vec3 centre, Vec3 halfSize) const;
    /// How far from the camera anything can still show: past the fog's end (and the margin)
    /// everything is the fog's colour, which is left out only where the background has that
    /// colour too (else a fogged silhouette would show against it). Infinite otherwise.
    float VisibleDistance() const;
    /// True when the world can be drawn straight into `target` instead of our own target and a
    /// copy: full size, and the target has the same depth and colour precision and no
    /// multisampling (so the pixels come out the same).
    bool CanDrawInto(GLint target);
    // -1 until a target has been asked about. The answer is reused for the window only.
    GLint checkedTarget = -1;
    bool checkedTargetFits = false;
    // Worked out once per Render, before the sprites are culled and the meshes drawn.
    float visibleDistance = std::numeric_limits<float>::infinity();

    // A mesh range waiting to be drawn, with its sort key and world box.
    struct RangeOrder
    {
        float distance;
        std::uint32_t range;
        // With the infinite default size, LightsReaching finds no gap to any light, so a range
        // without bounds gets them all.
        Vec3 centre{0}, halfSize{std::numeric_limits<float>::infinity()}; // world bounds
    };
    // This frame's lights as the Frame block holds them: position and range.
    std::array<Vec4, kMaxLights> frameLights{};
    int frameLightCount = 0;
    /// Which of this frame's lights can reach a box (centre, half size): the others add
    /// exactly nothing there, so leaving them out of the shader's loop changes no pixel.
    int LightsReaching(Vec3 centre, Vec3 halfSize, std::array<GLint, kMaxLights>& list) const;
    /// Gives `program` the list of lights to add up (unchanged lists are not sent again).
    void SetLightList(GlProgram& program, const std::array<GLint, kMaxLights>& list, int count);
    // What one program's light uniforms hold now. Uniforms belong to the program object, so each
    // program needs its own record; a count of -1 matches no list and forces a resend.
    struct SentList
    {
        GLuint program = 0;
        std::array<GLint, kMaxLights> list{};
        int count = -1;
    };
    std::vector<SentList> sentLists;
    // Filled anew for each instance; it is a member so that its memory is reused.
    std::vector<RangeOrder> order;
    Vec4 frustum[6]{}; // planes (normal, offset) of this frame's view, normals pointing inwards
    void DrawSprites();
    void DrawLines(long long& immediateBytes);
    void DrawCanvas(int width, int height, long long& immediateBytes);
    void AddCanvas(GLenum mode, TextureId texture, const std::optional<Rect>& scissor,
                   std::initializer_list<CanvasVertex> vertices);
};

// Deletes the OpenGL objects created directly by this code. Deleting name 0 does nothing, so this
// also works when Init stopped halfway.
Renderer::Impl::~Impl()
{
    textures.ForEach([](TextureId, TextureRecord& t) { glDeleteTextures(1, &t.name); });
    meshes.ForEach([](MeshId, MeshRecord& m) {
        glDeleteBuffers(1, &m.vbo);
        glDeleteBuffers(1, &m.ebo);
        glDeleteVertexArrays(1, &m.vao);
    });
    GLuint buffers[] = {frameUbo, lineVbo, canvasVbo};
    glDeleteBuffers(3, buffers);
    GLuint arrays[] = {lineVao, canvasVao, upscaleVao};
    glDeleteVertexArrays(3, arrays);
    glDeleteTextures(1, &whiteTexture);
    for (const SpriteSheet& sheet : sheets)
        glDeleteTextures(1, &sheet.name);
    if (copyFbo)
        glDeleteFramebuffers(1, &copyFbo);
    // The three are created together, so one test covers them.
    if (sceneFbo) {
        glDeleteFramebuffers(1, &sceneFbo);
        glDeleteTextures(1, &sceneColour);
        glDeleteRenderbuffers(1, &sceneDepth);
    }
}

// Builds the programs first and the buffers after them, and returns false with the reason in
// `error` as soon as a program fails. Other methods count on what it makes: white texture, sheet
// 0, frame buffer and vertex arrays.
bool Renderer::Impl::Init(std::string* error)
{
    std::string why;
    // The chain stops at the first failure, so `why` tells of that program.
    if (!lineProgram.Build(shaders::LineVertex(), shaders::LineFragment(), &why) ||
        !canvasProgram.Build(shaders::Canvas2DVertex(), shaders::Canvas2DFragment(), &why) ||
        !upscaleProgram.Build(shaders::UpscaleVertex(), shaders::UpscaleFragment(), &why)) {
        if (error)
            *error = "render: " + why;
        return false;
    }
    // The common world and sprite programs are built now so a broken driver shows at once.
    if (!Program(false, Variant(false, false, false, kMaxLights)) ||
        !Program(true, Variant(false, false, false, kMaxLights))) {
        if (error)
            *error = "render: the world shaders do not build on this driver";
        return false;
    }

    glGenBuffers(1, &frameUbo);
    glBindBuffer(GL_UNIFORM_BUFFER, frameUbo);
    // Storage without contents: UploadFrameBlock only replaces bytes, which needs a buffer of full
    // size.
    glBufferData(GL_UNIFORM_BUFFER, sizeof(FrameBlock), nullptr, GL_DYNAMIC_DRAW);

    // Shown wherever a texture id names nothing; see TextureName.
    const std::uint8_t white[4] = {255, 255, 255, 255};
    glGenTextures(1, &whiteTexture);
    glBindTexture(GL_TEXTURE_2D, whiteTexture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    // The default minifying filter wants mipmaps, and a texture of one level would count as
    // incomplete under it.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);

    GLint maxLayers = 0;
    glGetIntegerv(GL_MAX_ARRAY_TEXTURE_LAYERS, &maxLayers);
    maxSheetLayers = std::clamp(int(maxLayers), 1, 2048);
    // Sheet 0, which PlaceSprite uses for a sprite whose picture is missing. Its single layer has
    // an empty id, and PlaceSprite looks for room from sheet 1 on, so no picture ever takes it.
    SpriteSheet plain;
    plain.width = plain.height = 1;
    plain.repeat = true;
    plain.layers.push_back({});
    // Queued so that the first UpdateSheets copies the white texel in.
    plain.toCopy.push_back(0);
    sheets.push_back(plain);
    // Captures this object's address, which stays put because Renderer keeps the Impl on the heap.
    sprites.SetPlacer([this](TextureId id) { return PlaceSprite(id); });

    glGenVertexArrays(1, &lineVao);
    glGenBuffers(1, &lineVbo);
    // A vertex array remembers, for each attribute, the buffer bound when its pointer is set, so
    // lineVbo must be bound before those calls.
    glBindVertexArray(lineVao);
    glBindBuffer(GL_ARRAY_BUFFER, lineVbo);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(LineVertex), nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, sizeof(LineVertex),
                          reinterpret_cast<const void*>(offsetof(LineVertex, colour)));

    // Stays without attributes, but a core profile context draws nothing unless some vertex array
    // is bound.
    glGenVertexArrays(1, &upscaleVao);
    glGenVertexArrays(1, &canvasVao);
    glGenBuffers(1, &canvasVbo);
    glBindVertexArray(canvasVao);
    glBindBuffer(GL_ARRAY_BUFFER, canvasVbo);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(CanvasVertex), nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(CanvasVertex),
                          reinterpret_cast<const void*>(offsetof(CanvasVertex, uv)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(CanvasVertex),
                          reinterpret_cast<const void*>(offsetof(CanvasVertex, colour)));
    // Left unbound so that later buffer calls cannot alter the canvas's vertex array by accident.
    glBindVertexArray(0);
    return true;
}

// Returns the program for a variant, compiling it at first use and keeping it from then on. Null
// means it does not build; the drawing methods then leave out what needed it, and the rest of the
// frame goes on.
GlProgram* Renderer::Impl::Program(bool sprite, int variant)
{
    auto& slot = sprite ? spritePrograms[variant] : worldPrograms[variant];
    if (slot)
        return slot.get();
    // Failed before and already logged once.
    if (programFailed[sprite][variant])
        return nullptr;
    auto program = std::make_unique<GlProgram>();
    // Both shader stages get the same defines, so their interfaces agree.
    std::string defines = Defines(variant, sprite);
    std::string why;
    bool ok = sprite ? program->Build(shaders::SpriteVertex(defines), shaders::SpriteFragment(defines), &why)
                     : program->Build(shaders::WorldVertex(defines), shaders::WorldFragment(defines), &why);
    if (!ok) {
        Log::Error("render: shader variant does not build: " + why);
        programFailed[sprite][variant] = true;
        return nullptr;
    }
    slot = std::move(program);
    return slot.get();
}

// Gives the white texture for an empty or outdated id, so a draw always has something to bind.
GLuint Renderer::Impl::TextureName(TextureId id) const
{
    const TextureRecord* t = textures.Get(id);
    return t ? t->name : whiteTexture;
}

// Works out the filter a texture should have now and sets it if it differs. Called when a texture
// is created and for each texture when the settings change.
void Renderer::Impl::ApplyFilter(TextureId id, TextureRecord& t)
{
    TextureFilter f =
        t.options.filter == TextureFilter::FromQuality ? settings.textureFilter : t.options.filter;
    // Reached when the quality settings name no filter of their own.
    if (f == TextureFilter::FromQuality)
        f = TextureFilter::Nearest;
    // Returning here also keeps the picture in its sheet, so settings that leave the filter alone
    // cause no copies.
    if (f == t.applied)
        return;
    glBindTexture(GL_TEXTURE_2D, t.name);
    // The smaller levels must exist before a mipmap filter is set, or the texture is incomplete
    // and does not sample properly.
    if (UsesMipmaps(f) && !t.hasMipmaps) {
        glGenerateMipmap(GL_TEXTURE_2D);
        t.hasMipmaps = true;
    }
    SetFilter(GL_TEXTURE_2D, f);
    t.applied = f;
    LeaveSheet(id, t); // its sprites go to a sheet filtered the new way
}

// Frees the picture's layer and notes that its sprites need a new place. The sprites still point
// at the old layer until the next UpdateSheets, which runs at the start of Render, before they are
// drawn.
void Renderer::Impl::LeaveSheet(TextureId id, TextureRecord& t)
{
    if (t.sheet < 0)
        return;
    // An empty id marks the layer as free. Sheets are never removed from the vector, so the stored
    // index still holds.
    sheets[static_cast<std::size_t>(t.sheet)].layers[static_cast<std::size_t>(t.layer)] = {};
    t.sheet = t.layer = -1;
    replacedPictures.push_back(id);
}

// Finds or makes a layer for a picture and returns its sheet and layer. It only books the place
// and queues the copy; UpdateSheets makes the storage and moves the texels. Sprites whose pictures
// land in one sheet can share a draw call.
SpriteBatcher::Placement Renderer::Impl::PlaceSprite(TextureId id)
{
    TextureRecord* t = textures.Get(id);
    if (!t)
        return {0, 0}; // white, as a texture that is not there draws elsewhere
    // Placed before: every sprite with this picture shares the one layer.
    if (t->sheet >= 0)
        return {t->sheet, t->layer};
    int chosen = -1, layer = -1;
    // Begins after the white sheet and stops at the first sheet with room.
    for (std::size_t i = 1; i < sheets.size() && chosen < 0; ++i) {
        SpriteSheet& s = sheets[i];
        // The layers of a texture array share one size, filter and wrap mode, so all of these must
        // match.
        if (s.width != t->width || s.height != t->height || s.filter != t->applied ||
            s.repeat != t->options.repeat)
            continue;
        // A default id marks a layer whose picture left, which is used again before the sheet
        // grows.
        auto free = std::find(s.layers.begin(), s.layers.end(), TextureId{});
        if (free != s.layers.end()) {
            layer = static_cast<int>(free - s.layers.begin());
        } else if (static_cast<int>(s.layers.size()) < maxSheetLayers) {
            // Only the list grows here; UpdateSheets enlarges the storage when the list passes its
            // capacity.
            layer = static_cast<int>(s.layers.size());
            s.layers.emplace_back();
        } else {
            // This sheet is full at the driver's limit, so try the next one.
            continue;
        }
        chosen = static_cast<int>(i);
    }
    // No sheet fits: start one with this picture in layer 0.
    if (chosen < 0) {
        SpriteSheet s;
        s.width = t->width;
        s.height = t->height;
        s.filter = t->applied;
        s.repeat = t->options.repeat;
        s.layers.emplace_back();
        sheets.push_back(std::move(s));
        chosen = static_cast<int>(sheets.size()) - 1;
        layer = 0;
    }
    // Taken only now, because adding a sheet can move the vector's elements.
    SpriteSheet& s = sheets[static_cast<std::size_t>(chosen)];
    s.layers[static_cast<std::size_t>(layer)] = id;
    s.toCopy.push_back(layer);
    t->sheet = chosen;
    t->layer = layer;
    return {chosen, layer};
}

void Renderer::Impl::UpdateSheets()
{
    // Comes first because placing sprites again can queue more copies, which the loop below then
    // makes in the same frame.
    if (!replacedPictures.empty()) {
        sprites.Replace(replacedPictures);
        replacedPictures.clear();
    }
    for (std::size_t i = 0; i < sheets.size(); ++i) {
        SpriteSheet& s = sheets[i];
        // Sheets where nothing changed cost nothing.
        if (s.toCopy.empty())
            continue;
        if (!s.name)
            glGenTextures(1, &s.name);
        glBindTexture(GL_TEXTURE_2D_ARRAY, s.name);
        // The list counts the layers in use or free again, the capacity those the storage has.
        // PlaceSprite keeps the list within maxSheetLayers, so the new capacity always covers it.
        // A first picture gives room for 4; a fifth makes it 8.
        if (static_cast<int>(s.layers.size()) > s.capacity) {
            // New storage, twice as deep: every picture is copied in again.
            s.capacity =
                std::min(maxSheetLayers, std::max({static_cast<int>(s.layers.size()), s.capacity * 2, 4}));
            // Defining the storage again throws away its old contents, which is why the copy list
            // is filled with every layer below.
            glTexImage3D(GL_TEXTURE_2D_ARRAY, 0, GL_RGBA8, s.width, s.height, s.capacity, 0, GL_RGBA,
                         GL_UNSIGNED_BYTE, nullptr);
            GLint wrap = s.repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
            glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_WRAP_S, wrap);
            glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_WRAP_T, wrap);
            SetFilter(GL_TEXTURE_2D_ARRAY, s.filter);
            s.toCopy.clear();
            for (std::size_t k = 0; k < s.layers.size(); ++k)
                s.toCopy.push_back(static_cast<int>(k));
        }
        if (!copyFbo)
            glGenFramebuffers(1, &copyFbo);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, copyFbo);
        // A picture changed several times since the last frame has its layer in the list as often;
        // one copy is enough.
        std::sort(s.toCopy.begin(), s.toCopy.end());
        s.toCopy.erase(std::unique(s.toCopy.begin(), s.toCopy.end()), s.toCopy.end());
        for (int layer : s.toCopy) {
            // Looked up now and not when queued, because the layer may have been freed or given to
            // another picture in between.
            TextureId owner = s.layers[static_cast<std::size_t>(layer)];
            const TextureRecord* t = textures.Get(owner);
            // Sheet 0's layer has no owner and is filled from the white texture.
            GLuint source = t ? t->name : (i == 0 ? whiteTexture : 0);
            if (!source)
                continue; // a free layer
            // The copy reads from the bound read framebuffer, so the picture's full-size level is
            // attached there and goes from GPU to GPU without passing through main memory.
            glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, source, 0);
            glCopyTexSubImage3D(GL_TEXTURE_2D_ARRAY, 0, 0, 0, layer, 0, 0, s.width, s.height);
        }
        // Leaves no picture attached to the copying framebuffer between frames.
        glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
        s.toCopy.clear();
        // Done once after all copies, since it rebuilds the smaller levels of the whole array.
        if (UsesMipmaps(s.filter))
            glGenerateMipmap(GL_TEXTURE_2D_ARRAY);
    }
    glBindTexture(GL_TEXTURE_2D_ARRAY, 0);
}

// Makes the scene target, or gives it new storage when the size changed. In that case it leaves
// sceneFbo bound, so Render binds the framebuffer it wants afterwards.
void Renderer::Impl::EnsureSceneTarget(int width, int height)
{
    if (sceneFbo && sceneWidth == width && sceneHeight == height)
        return;
    if (!sceneFbo) {
        glGenFramebuffers(1, &sceneFbo);
        glGenTextures(1, &sceneColour);
        glGenRenderbuffers(1, &sceneDepth);
    }
    glBindTexture(GL_TEXTURE_2D, sceneColour);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // There is only the one level, and this tells OpenGL to expect no others.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    glBindRenderbuffer(GL_RENDERBUFFER, sceneDepth);
    // 24 bits of depth and 8 per colour channel are also what CanDrawInto asks of a target, so
    // both ways of drawing give the same pixels.
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
    glBindFramebuffer(GL_FRAMEBUFFER, sceneFbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, sceneColour, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, sceneDepth);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
        Log::Error("render: the scaled world target is incomplete");
    // Recorded even after an error, so an incomplete target is logged once per size and not in
    // every frame.
    sceneWidth = width;
    sceneHeight = height;
}

// Gathers the camera, ambient light, fog and lights into the shaders' block and returns the bytes
// sent, 0 when nothing changed. It also sets frustum and frameLights, so it must run before
// sprites are culled or meshes drawn.
long long Renderer::Impl::UploadFrameBlock(float aspect)
{
    // Zeroed so that unused light entries and spare values compare equal from frame to frame.
    FrameBlock block{};
    Mat4 clip = ClipFromWorld(camera, aspect);
    std::memcpy(block.viewProjection, &clip[0][0], sizeof block.viewProjection);
    // The view's planes from the clip matrix's rows: w +- x, w +- y, w +- z >= 0 inside.
    Vec4 row[4];
    // glm indexes by column first, so row i is made from element i of each column.
    for (int i = 0; i < 4; ++i)
        row[i] = Vec4(clip[0][i], clip[1][i], clip[2][i], clip[3][i]);
    // Gives left and right, bottom and top, near and far, in that order.
    for (int i = 0; i < 3; ++i) {
        frustum[2 * i] = row[3] + row[i];
        frustum[2 * i + 1] = row[3] - row[i];
    }
    for (int i = 0; i < 3; ++i) {
        block.cameraPosition[i] = camera.position[i];
        block.ambient[i] = ambient[i];
        block.sky[i] = sky[i];
        block.fogColour[i] = fog.colour[i];
    }
    // Both the scene and the quality settings have a say; either can turn fog off.
    bool fogOn = fog.enabled && settings.fog;
    block.fogColour[3] = fogOn ? 1.0f : 0.0f;
    block.fogParams[0] = fog.start;
    // Fog from 10 to 50 gives 1/40 = 0.025 per unit. The lower limit keeps a fog whose end is not
    // past its start from dividing by zero or turning negative.
    block.fogParams[1] = 1.0f / std::max(fog.end - fog.start, 1e-3f);

    // The most relevant lights: those whose reach comes closest to the camera.
    struct Candidate
    {
        const PointLight* light;
        float score;
    };
    // Points into the light pool, which does not change while this runs.
    std::vector<Candidate> candidates;
    lights.ForEach([&](LightId, PointLight& l) {
        // The score is the distance from the camera to the edge of the light's reach, negative
        // inside it. A light 12 away with range 10 scores 2 and goes before one 6 away with range
        // 3, which scores 3. Lights that could add nothing are left out.
        if (l.enabled && l.intensity > 0 && l.range > 0)
            candidates.push_back({&l, Distance(l.position, camera.position) - l.range});
    });
    std::size_t used =
        std::min<std::size_t>(candidates.size(), std::clamp(settings.maxLights, 0, kMaxLights));
    // Orders only the lights that will be used; the rest stay unsorted.
    std::partial_sort(candidates.begin(), candidates.begin() + static_cast<std::ptrdiff_t>(used),
                      candidates.end(),
                      [](const Candidate& a, const Candidate& b) { return a.score < b.score; });
    for (std::size_t i = 0; i < used; ++i) {
        const PointLight& l = *candidates[i].light;
        for (int k = 0; k < 3; ++k) {
            block.lightPositionRange[i][k] = l.position[k];
            block.lightColour[i][k] = l.colour[k] * l.intensity;
        }
        block.lightPositionRange[i][3] = 1.0f / (l.range * l.range);
        // Keeps the range itself for LightsReaching, where the block holds its inverse square.
        frameLights[i] = Vec4(l.position, l.range);
    }
    frameLightCount = static_cast<int>(used);
    block.fogParams[2] = float(used);
    stats.lightsUsed = static_cast<int>(used);

    // Bound again even when the contents are the same, as the draws read the block through this
    // binding point.
    glBindBufferBase(GL_UNIFORM_BUFFER, shaders::kFrameBlockBinding, frameUbo);
    // Comparing bytes means a still camera and unchanged lights upload nothing.
    if (frameUploaded && std::memcmp(&block, &lastFrame, sizeof block) == 0)
        return 0;
    glBindBuffer(GL_UNIFORM_BUFFER, frameUbo);
    glBufferSubData(GL_UNIFORM_BUFFER, 0, sizeof block, &block);
    lastFrame = block;
    frameUploaded = true;
    for (SentList& sent : sentLists)
        sent.count = -1; // the lights' values may have changed under the same lists
    return sizeof block;
}

// Whether a box may show: it is outside when it lies wholly behind one plane. Near the corners of
// the view a box can pass without being visible, which costs a draw but never hides anything.
bool Renderer::Impl::InView(Vec3 centre, Vec3 halfSize) const
{
    for (const Vec4& plane : frustum) {
        Vec3 n(plane);
        // The last term is how far the box reaches along the plane's normal. With normal (1, 0,
        // 0), offset 0 and centre x at -3, a half width of 2 gives -1 and is outside, while 4
        // gives 1 and stays. Only the sign counts, so the planes need no normalizing.
        if (glm::dot(n, centre) + plane.w + glm::dot(glm::abs(n), halfSize) < 0)
            return false;
    }
    return true;
}

float Renderer::Impl::VisibleDistance() const
{
    bool fogOn = fog.enabled && settings.fog;
    // The colours must match exactly. An infinite or undefined fog end also turns this culling
    // off.
    if (!fogOn || clearColour != fog.colour || !std::isfinite(fog.end))
        return std::numeric_limits<float>::infinity();
    // A fog that ends at 50 leaves out what is farther than 54; a negative end counts as 0.
    return std::max(fog.end, 0.0f) + kFogCullMargin;
}

bool Renderer::Impl::CanDrawInto(GLint target)
{
    // The window's framebuffer keeps its format; one of ours may be remade under the same name.
    if (target == 0 && checkedTarget == 0)
        return checkedTargetFits;
    // For framebuffers other than the window's, the questions below are asked again every frame.
    checkedTarget = target;
#if defined(__EMSCRIPTEN__)
    const GLenum windowColour = GL_BACK;
#else
    const GLenum windowColour = GL_BACK_LEFT;
#endif
    // The window's framebuffer names its attachments by buffer, ours by number.
    GLenum colourName = target == 0 ? windowColour : GL_COLOR_ATTACHMENT0;
    GLenum depthName = target == 0 ? GL_DEPTH : GL_DEPTH_ATTACHMENT;
    // Errors from before are the frame's own; those the questions below raise are not.
    for (GLenum e = glGetError(); e != GL_NO_ERROR && stats.apiErrors < 64; e = glGetError()) {
        // Each error is counted but only the first is logged. The limit of 64 ends the loop even
        // if the driver never stops reporting.
        if (stats.apiErrors++ == 0)
            Log::Error("render: OpenGL error " + std::to_string(e) + " before the frame");
    }
    // GL_NONE means the target has no such buffer. Its sizes must not be asked for then, since
    // that is itself an error, so the zeros below stay and the check fails.
    GLint depthType = GL_NONE, colourType = GL_NONE;
    glGetFramebufferAttachmentParameteriv(GL_DRAW_FRAMEBUFFER, depthName,
                                          GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE, &depthType);
    glGetFramebufferAttachmentParameteriv(GL_DRAW_FRAMEBUFFER, colourName,
                                          GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE, &colourType);
    GLint depthBits = 0, red = 0, green = 0, blue = 0, samples = 0;
    if (depthType != GL_NONE && colourType != GL_NONE) {
        glGetFramebufferAttachmentParameteriv(GL_DRAW_FRAMEBUFFER, depthName,
                                              GL_FRAMEBUFFER_ATTACHMENT_DEPTH_SIZE, &depthBits);
        glGetFramebufferAttachmentParameteriv(GL_DRAW_FRAMEBUFFER, colourName,
                                              GL_FRAMEBUFFER_ATTACHMENT_RED_SIZE, &red);
        glGetFramebufferAttachmentParameteriv(GL_DRAW_FRAMEBUFFER, colourName,
                                              GL_FRAMEBUFFER_ATTACHMENT_GREEN_SIZE, &green);
        glGetFramebufferAttachmentParameteriv(GL_DRAW_FRAMEBUFFER, colourName,
                                              GL_FRAMEBUFFER_ATTACHMENT_BLUE_SIZE, &blue);
        glGetIntegerv(GL_SAMPLES, &samples);
    }
    while (glGetError() != GL_NO_ERROR) {
        // A driver that cannot answer for this target: keep to our own.
        depthBits = 0;
    }
    // Both 24-bit depth and 8-bit colour, as in EnsureSceneTarget. With anything else the world
    // goes through our own target.
    checkedTargetFits = depthBits == 24 && red == 8 && green == 8 && blue == 8 && samples == 0;
    return checkedTargetFits;
}

int Renderer::Impl::LightsReaching(Vec3 centre, Vec3 halfSize, std::array<GLint, kMaxLights>& list) const
{
    int count = 0;
    for (int i = 0; i < frameLightCount; ++i) {
        const Vec4& l = frameLights[static_cast<std::size_t>(i)];
        // The distance on each axis from the light to the box's nearest face, zero where the light
        // is level with the box. A light at x = 10 and a box at 0 with half width 2 are 8 apart:
        // range 8 reaches, range 7 does not.
        Vec3 gap = glm::max(glm::abs(Vec3(l) - centre) - halfSize, Vec3(0));
        // Past its range a light's share is exactly zero; the margin keeps rounding from
        // leaving out a light whose share is a hair above it.
        if (glm::length(gap) > l.w * 1.001f + 1e-3f)
            continue;
        // Indices come out in rising order, so the same set of lights always gives the same list
        // for SetLightList to compare.
        list[static_cast<std::size_t>(count++)] = i;
    }
    return count;
}

// The program must be in use already, since glUniform calls act on the current one. Lights are
// sent as packed arrays, so the shader's entry k is light list[k] of the frame.
void Renderer::Impl::SetLightList(GlProgram& program, const std::array<GLint, kMaxLights>& list, int count)
{
    SentList* sent = nullptr;
    for (SentList& s : sentLists)
        if (s.program == program.Id())
            sent = &s;
    if (!sent) {
        sentLists.push_back({program.Id(), {}, -1});
        sent = &sentLists.back();
    }
    // Compares only the first `count` entries; the rest of the caller's list may never have been
    // set.
    if (sent->count == count && std::equal(list.begin(), list.begin() + count, sent->list.begin()))
        return;
    sent->count = count;
    std::copy(list.begin(), list.begin() + count, sent->list.begin());
    glUniform1i(program.Location("uLightCount"), count);
    float positionRange[kMaxLights][4], colour[kMaxLights][4];
    for (int k = 0; k < count; ++k) {
        const std::size_t i = static_cast<std::size_t>(list[static_cast<std::size_t>(k)]);
        // lastFrame holds this frame's lights by now: UploadFrameBlock either just stored them or
        // found them unchanged.
        std::memcpy(positionRange[k], lastFrame.lightPositionRange[i], sizeof positionRange[k]);
        std::memcpy(colour[k], lastFrame.lightColour[i], sizeof colour[k]);
    }
    // With no lights the local arrays hold nothing worth sending, and the count of 0 says enough.
    if (count > 0) {
        glUniform4fv(program.Location("uLightPositionRange"), count, &positionRange[0][0]);
        glUniform4fv(program.Location("uLightColour"), count, &colour[0][0]);
    }
}

// Draws the ranges of all visible instances whose material is cut out, or those whose material is
// not. A range belongs to exactly one of the two passes, so Render calls this once for each.
// Within an instance, program, uniforms and textures are set again only where they change from
// range to range.
void Renderer::Impl::DrawMeshes(bool cutoutPass)
{
    // Used by ranges that have no material when the instance's material is missing too.
    static const Material kDefaultMaterial{};
    // Kept across instances, so neighbours with the same program do not bind it again.
    GLuint boundProgram = 0;
    instances.ForEach([&](MeshInstanceId, MeshInstance& inst) {
        const MeshRecord* mesh = meshes.Get(inst.mesh);
        // A mesh destroyed before its instances makes them draw nothing.
        if (!inst.visible || !mesh)
            return;
        const Material* shared = materials.Get(inst.material);
        const Material& instanceMaterial = shared ? *shared : kDefaultMaterial;
        glm::mat3 linear(inst.world);
        // The inverse transpose keeps normals at right angles to surfaces under uneven scaling: a
        // scale of (2, 1, 1) turns normals by (0.5, 1, 1). An object flattened to no volume has no
        // inverse, so its plain matrix is used.
        glm::mat3 normalMatrix =
            std::abs(glm::determinant(linear)) > 1e-12f ? glm::transpose(glm::inverse(linear)) : linear;

        // Ranges of this pass that are in view, nearest first; ranges without bounds last.
        order.clear();
        for (std::size_t i = 0; i < mesh->ranges.size(); ++i) {
            const MeshRange& r = mesh->ranges[i];
            const Material* own = materials.Get(r.material);
            // The range's own material decides the pass if it has one, else the instance's. A
            // cutoff above 0 means cut out.
            if (((own ? *own : instanceMaterial).alphaCutoff > 0) != cutoutPass)
                continue;
            // A minimum above its maximum means no bounds. Such a range cannot be tested, so it is
            // kept and sorted last with the largest distance.
            if (!(r.boundsMin.x <= r.boundsMax.x && r.boundsMin.y <= r.boundsMax.y &&
                  r.boundsMin.z <= r.boundsMax.z)) {
                order.push_back({std::numeric_limits<float>::max(), static_cast<std::uint32_t>(i)});
                continue;
            }
            Vec3 centre = Vec3(inst.world * Vec4((r.boundsMin + r.boundsMax) * 0.5f, 1));
            // Half size of the upright world box around the turned and scaled one. A box with half
            // sizes of 1 turned 45 degrees about y reaches 0.707 + 0.707 = 1.414 along x and z.
            Vec3 halfSize = glm::abs(linear[0]) * (r.boundsMax.x - r.boundsMin.x) * 0.5f +
                            glm::abs(linear[1]) * (r.boundsMax.y - r.boundsMin.y) * 0.5f +
                            glm::abs(linear[2]) * (r.boundsMax.z - r.boundsMin.z) * 0.5f;
            // Measured to the nearest point of the box, so a large range whose centre is far off
            // is still drawn while part of it is close.
            Vec3 gap = glm::max(glm::abs(centre - camera.position) - halfSize, Vec3(0));
            if (!InView(centre, halfSize) || glm::length(gap) > visibleDistance) {
                ++stats.rangesCulled;
                continue;
            }
            // The squared distance sorts the same way and saves a root.
            order.push_back({glm::dot(centre - camera.position, centre - camera.position),
                             static_cast<std::uint32_t>(i), centre, halfSize});
        }
        if (order.empty())
            return;
        // Stable, so ranges at equal distance keep the mesh's order in every frame.
        std::stable_sort(order.begin(), order.end(),
                         [](const RangeOrder& a, const RangeOrder& b) { return a.distance < b.distance; });

        glBindVertexArray(mesh->vao);
        // These start afresh for each instance, as its matrix and overrides differ even where the
        // material is the same.
        const Material* current = nullptr;
        GlProgram* program = nullptr;
        GLuint boundTexture = 0;
        TextureId albedo, emissionMap;
        Vec4 colour{1};
        Vec3 emission{0};
        bool hasMap = false;
        for (const RangeOrder& o : order) {
            const MeshRange& r = mesh->ranges[o.range];
            const Material* own = materials.Get(r.material);
            const Material* material = own ? own : &instanceMaterial;
            if (material != current) {
                // The renderer's own overrides apply over whichever material the range uses.
                current = material;
                // An override that is not set falls through to the material's value.
                colour = inst.overrides.colour.value_or(material->colour);
                albedo = inst.overrides.albedo.value_or(material->albedo);
                emission = inst.overrides.emissionColour.value_or(material->emissionColour);
                emissionMap = inst.overrides.emissionMap.value_or(material->emissionMap);
                // Picks between programs with and without an emission map; a destroyed texture
                // counts as none.
                hasMap = textures.Get(emissionMap) != nullptr;
                program = nullptr; // its uniforms are sent again below
            }
            // Unlit surfaces add up no lights (their lighting is not used).
            std::array<GLint, kMaxLights> lightList;
            // For unlit surfaces the list is never filled, which is fine because a count of 0
            // keeps SetLightList from reading it.
            int lightCount = material->lit ? LightsReaching(o.centre, o.halfSize, lightList) : 0;
            GlProgram* wanted =
                Program(false, Variant(settings.perPixelLighting, cutoutPass, hasMap, lightCount));
            // The variant failed to build, so this range is left out and the others still draw.
            if (!wanted)
                continue;
            // Ranges reached by different numbers of lights can need different programs, and each
            // needs all of these values sent to it again.
            if (wanted != program) {
                program = wanted;
                if (program->Id() != boundProgram) {
                    glUseProgram(program->Id());
                    boundProgram = program->Id();
                }
                glUniformMatrix4fv(program->Location("uModel"), 1, GL_FALSE, &inst.world[0][0]);
                glUniformMatrix3fv(program->Location("uNormalMatrix"), 1, GL_FALSE, &normalMatrix[0][0]);
                glUniform4fv(program->Location("uColour"), 1, &colour[0]);
                glUniform3fv(program->Location("uEmission"), 1, &emission[0]);
                glUniform1f(program->Location("uAlphaCutoff"), material->alphaCutoff);
                glUniform1f(program->Location("uLit"), material->lit ? 1.0f : 0.0f);
                glActiveTexture(GL_TEXTURE1);
                glBindTexture(GL_TEXTURE_2D, TextureName(emissionMap));
                // Back to unit 0, where the range's own texture is bound below.
                glActiveTexture(GL_TEXTURE0);
                // No texture is named 0, so the next comparison binds the texture anew.
                boundTexture = 0;
            }
            // The range's picture comes before the albedo of the material or override. When the
            // chosen id names nothing, the result is white.
            GLuint texture = TextureName(r.texture ? r.texture : albedo);
            if (texture != boundTexture) {
                glBindTexture(GL_TEXTURE_2D, texture);
                boundTexture = texture;
            }
            // After glUseProgram, as the list goes to the program in use.
            SetLightList(*program, lightList, lightCount);
            // With an element buffer bound, the last argument is a byte offset into it: firstIndex
            // 6 starts at byte 24.
            glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(r.indexCount), GL_UNSIGNED_INT,
                           reinterpret_cast<const void*>(std::size_t(r.firstIndex) * sizeof(std::uint32_t)));
            ++stats.drawCalls;
            stats.triangles += r.indexCount / 3;
        }
        ++stats.meshInstancesDrawn;
    });
}

// Draws the batches the sprite batcher has prepared, one call each. Render must have sorted,
// uploaded and culled the sprites before this.
void Renderer::Impl::DrawSprites()
{
    glDisable(GL_CULL_FACE); // a sprite shows from both sides
    sprites.ForEachBatch([&](const SpriteBatcher::Batch& batch) {
        bool hasMap = textures.Get(batch.emissionMap) != nullptr;
        // A batch spreads over the level: every light of the frame, in order (none if unlit).
        int lightCount = batch.lit ? frameLightCount : 0;
        // batch.plain goes into the cut-out bit, which for sprites selects the plain program.
        GlProgram* program =
            Program(true, Variant(settings.perPixelLighting, batch.plain, hasMap, lightCount));
        if (!program)
            return;
        glUseProgram(program->Id());
        glUniform1f(program->Location("uLit"), batch.lit ? 1.0f : 0.0f);
        // Simply 0, 1, 2 and so on, so the first lightCount entries are the frame's lights in
        // order.
        std::array<GLint, kMaxLights> everyLight;
        for (int i = 0; i < kMaxLights; ++i)
            everyLight[static_cast<std::size_t>(i)] = i;
        SetLightList(*program, everyLight, lightCount);
        glActiveTexture(GL_TEXTURE1);
        glBindTexture(GL_TEXTURE_2D, TextureName(batch.emissionMap));
        glActiveTexture(GL_TEXTURE0);
        // The pictures come from the sheet's texture array; each sprite carries its layer from
        // PlaceSprite.
        glBindTexture(GL_TEXTURE_2D_ARRAY, sheets[static_cast<std::size_t>(batch.sheet)].name);
        glBindVertexArray(batch.vao);
        // The element buffer binding is part of the vertex array, so it has to be bound after the
        // array is.
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, batch.elements);
        // Two triangles, six indices, for each sprite left after culling.
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(batch.drawn * 6), GL_UNSIGNED_INT, nullptr);
        ++stats.drawCalls;
        stats.triangles += 2 * static_cast<long long>(batch.drawn);
        stats.spritesDrawn += static_cast<int>(batch.drawn);
    });
    glBindTexture(GL_TEXTURE_2D_ARRAY, 0);
    glEnable(GL_CULL_FACE);
}

// Draws the frame's debug lines from one buffer, the depth-tested ones first and those on top
// after them, and adds the bytes sent to immediateBytes.
void Renderer::Impl::DrawLines(long long& immediateBytes)
{
    if (depthLines.empty() && topLines.empty())
        return;
    std::size_t total = depthLines.size() + topLines.size();
    glBindBuffer(GL_ARRAY_BUFFER, lineVbo);
    // Orphan the old storage so this frame's lines never wait for last frame's draw.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(total * sizeof(LineVertex)), nullptr,
                 GL_STREAM_DRAW);
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(depthLines.size() * sizeof(LineVertex)),
                    depthLines.data());
    // The lines on top follow directly after the others, so they start at vertex depthLines.size()
    // in the draw below.
    glBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(depthLines.size() * sizeof(LineVertex)),
                    static_cast<GLsizeiptr>(topLines.size() * sizeof(LineVertex)), topLines.data());
    immediateBytes += static_cast<long long>(total * sizeof(LineVertex));

    glUseProgram(lineProgram.Id());
    glBindVertexArray(lineVao);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // Lines are tested against the world's depth but write none, so one line never hides another.
    glDepthMask(GL_FALSE);
    if (!depthLines.empty()) {
        glDrawArrays(GL_LINES, 0, static_cast<GLsizei>(depthLines.size()));
        ++stats.drawCalls;
    }
    if (!topLines.empty()) {
        glDisable(GL_DEPTH_TEST);
        glDrawArrays(GL_LINES, static_cast<GLint>(depthLines.size()), static_cast<GLsizei>(topLines.size()));
        ++stats.drawCalls;
        glEnable(GL_DEPTH_TEST);
    }
    // Clearing the depth buffer obeys this mask too, so it is not left off.
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    stats.debugLines = static_cast<int>(total / 2);
}

// Appends vertices to the canvas, extending the last command when type, texture and scissor are
// the same. Ten quads in a row with one texture become one command of 60 vertices. Only the last
// command is looked at, because joining an earlier one would change what covers what.
void Renderer::Impl::AddCanvas(GLenum mode, TextureId texture, const std::optional<Rect>& scissor,
                               std::initializer_list<CanvasVertex> vertices)
{
    // The primitive is dropped whole, so the lists never hold half a quad.
    if (canvasVertices.size() + vertices.size() > kMaxCanvasVertices)
        return;
    if (canvasCommands.empty() || canvasCommands.back().mode != mode ||
        !(canvasCommands.back().texture == texture) || !SameRect(canvasCommands.back().scissor, scissor)) {
        CanvasCommand c;
        c.mode = mode;
        c.texture = texture;
        c.scissor = scissor;
        // Commands store positions and not pointers, as the vertex list moves when it grows.
        c.first = static_cast<GLint>(canvasVertices.size());
        canvasCommands.push_back(c);
    }
    canvasVertices.insert(canvasVertices.end(), vertices);
    canvasCommands.back().count += static_cast<GLsizei>(vertices.size());
}

// Draws the canvas over the finished picture, in the order it was filled, and adds the bytes sent
// to immediateBytes.
void Renderer::Impl::DrawCanvas(int width, int height, long long& immediateBytes)
{
    if (canvasCommands.empty())
        return;
    glBindBuffer(GL_ARRAY_BUFFER, canvasVbo);
    GLsizeiptr bytes = static_cast<GLsizeiptr>(canvasVertices.size() * sizeof(CanvasVertex));
    // Fresh storage each frame, so the upload need not wait for a draw still reading the old one.
    glBufferData(GL_ARRAY_BUFFER, bytes, nullptr, GL_STREAM_DRAW);
    glBufferSubData(GL_ARRAY_BUFFER, 0, bytes, canvasVertices.data());
    immediateBytes += bytes;

    // The world may have been drawn smaller; the canvas always uses the full target.
    glViewport(0, 0, width, height);
    glDisable(GL_DEPTH_TEST);
    // Quads may be mirrored by a negative width or height, which turns their triangles round.
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glUseProgram(canvasProgram.Id());
    glUniform2f(canvasProgram.Location("uTargetSize"), float(width), float(height));
    glBindVertexArray(canvasVao);
    glActiveTexture(GL_TEXTURE0);
    for (const CanvasCommand& c : canvasCommands) {
        if (c.scissor) {
            // Our rectangles count y down from the top; OpenGL's scissor counts up from the bottom.
            int x = int(std::floor(c.scissor->x));
            int y = int(std::floor(c.scissor->y));
            // Negative sizes become 0, since OpenGL refuses them.
            int w = std::max(0, int(std::ceil(c.scissor->width)));
            int h = std::max(0, int(std::ceil(c.scissor->height)));
            glEnable(GL_SCISSOR_TEST);
            // With a target 720 high, a rectangle at y 10 and 100 high starts 720 - 110 = 610 up
            // from the bottom.
            glScissor(x, height - (y + h), w, h);
        } else {
            glDisable(GL_SCISSOR_TEST);
        }
        glBindTexture(GL_TEXTURE_2D, TextureName(c.texture));
        glDrawArrays(c.mode, c.first, c.count);
        ++stats.drawCalls;
        if (c.mode == GL_TRIANGLES)
            stats.triangles += c.count / 3;
    }
    // A scissor left on would also cut the next clear or blit.
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_BLEND);
}

// ---------------------------------------------------------------------------------------------

Renderer::Renderer() : impl(std::make_unique<Impl>()) {}

// Defined here because deleting the Impl needs its full type, which only this source has.
Renderer::~Renderer() = default;

// A one-line description of the driver for logs. It needs a current context; a string OpenGL does
// not give shows as "?".
std::string Renderer::DescribeContext()
{
    auto text = [](GLenum what) {
        const GLubyte* s = glGetString(what);
        return s ? std::string(reinterpret_cast<const char*>(s)) : std::string("?");
    };
    return "OpenGL " + text(GL_VERSION) + ", " + text(GL_RENDERER) + " (" + text(GL_VENDOR) + ")";
}

// Returns a ready renderer, or null after logging why; `error`, if given, gets the same text. The
// version is checked first because Init already uses functions of OpenGL 3.3.
std::unique_ptr<Renderer> Renderer::Create(std::string* error)
{
#if defined(__EMSCRIPTEN__)
    // The browser gives WebGL2 (OpenGL ES 3.0) or no context at all.
    const int version = 33;
#else
    // Major times ten plus minor, so 3.3 is 33.
    int version = epoxy_gl_version();
    // An OpenGL ES context counts as version 0 and is refused.
    if (epoxy_is_desktop_gl() == 0)
        version = 0;
#endif
    if (version < 33) {
        std::string why =
            "render: needs an OpenGL 3.3 core context (have version " + std::to_string(version) + ")";
        if (error)
            *error = why;
        Log::Error(why);
        return nullptr;
    }
    std::unique_ptr<Renderer> renderer(new Renderer());
    if (!renderer->impl->Init(error)) {
        Log::Error(error ? *error : "render: cannot start");
        return nullptr;
    }
    // Replaces the settings' defaults, so a new renderer always starts at a known level.
    renderer->SetQualityLevel(1);
    return renderer;
}

// Checks the size and the amount of data, uploads the pixels and returns a handle, or an empty one
// after logging the reason. No sheet layer is taken until a sprite shows the texture.
TextureId Renderer::CreateTexture(int width, int height, std::span<const std::uint8_t> rgba,
                                  TextureOptions options)
{
    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    // Our own limit or the driver's, whichever is smaller.
    int limit = std::min(kMaxImageSide, int(maxSize));
    if (width < 1 || height < 1 || width > limit || height > limit) {
        Log::Error("render: texture of " + std::to_string(width) + "x" + std::to_string(height) +
                   " texels is outside 1 to " + std::to_string(limit));
        return {};
    }
    std::size_t bytes = std::size_t(width) * std::size_t(height) * 4;
    // OpenGL reads exactly this many bytes from the pointer and cannot check the span itself.
    if (rgba.size() != bytes) {
        Log::Error("render: texture pixel data has " + std::to_string(rgba.size()) + " bytes, expected " +
                   std::to_string(bytes));
        return {};
    }
    TextureRecord t;
    t.width = width;
    t.height = height;
    t.options = options;
    glGenTextures(1, &t.name);
    glBindTexture(GL_TEXTURE_2D, t.name);
    // Rows of four-byte texels always end on a multiple of 4, so this reads them without gaps.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    GLint wrap = options.repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    // Must run for new textures, since the filter OpenGL starts with needs mipmaps. The empty id
    // does no harm: a texture in no sheet leaves none.
    impl->ApplyFilter({}, t);
    impl->pendingTextureBytes += static_cast<long long>(bytes);
    return impl->textures.Add(t);
}

TextureId Renderer::CreateTexture(const Image& image, TextureOptions options)
{
    return CreateTexture(image.width, image.height, image.rgba, options);
}

// Replaces a rectangle of texels. Returns false, changing nothing, when the texture is gone, the
// rectangle does not fit or the data has the wrong size.
bool Renderer::UpdateTexture(TextureId texture, int x, int y, int width, int height,
                             std::span<const std::uint8_t> rgba)
{
    TextureRecord* t = impl->textures.Get(texture);
    if (!t)
        return false;
    // Written as a subtraction because x + width could overflow for huge arguments.
    if (x < 0 || y < 0 || width < 1 || height < 1 || x > t->width - width || y > t->height - height ||
        rgba.size() != std::size_t(width) * std::size_t(height) * 4) {
        Log::Error("render: texture update outside the texture or with the wrong amount of pixel data");
        return false;
    }
    glBindTexture(GL_TEXTURE_2D, t->name);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glTexSubImage2D(GL_TEXTURE_2D, 0, x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    if (t->hasMipmaps)
        glGenerateMipmap(GL_TEXTURE_2D);
    // The sheet holds a copy, which the next Render makes again.
    if (t->sheet >= 0)
        impl->sheets[static_cast<std::size_t>(t->sheet)].toCopy.push_back(t->layer);
    impl->pendingTextureBytes += static_cast<long long>(rgba.size());
    return true;
}

void Renderer::DestroyTexture(TextureId texture)
{
    if (TextureRecord* t = impl->textures.Get(texture)) {
        // Before the record goes, as it names the layer to free. Sprites still showing this
        // picture turn white at the next Render.
        impl->LeaveSheet(texture, *t);
        glDeleteTextures(1, &t->name);
        impl->textures.Remove(texture);
    }
}

// Zero by zero when the texture does not exist.
std::array<int, 2> Renderer::TextureSize(TextureId texture) const
{
    const TextureRecord* t = impl->textures.Get(texture);
    return t ? std::array<int, 2>{t->width, t->height} : std::array<int, 2>{0, 0};
}

// Checks everything before creating OpenGL objects, so a refused mesh returns an empty handle and
// leaves nothing behind. The data is copied to the GPU and need not be kept by the caller.
MeshId Renderer::CreateMesh(const MeshData& data)
{
    if (data.vertices.size() > kMaxMeshVertices || data.indices.size() > kMaxMeshIndices ||
        data.indices.size() % 3 != 0) {
        Log::Error("render: mesh too large or not made of whole triangles");
        return {};
    }
    for (std::uint32_t index : data.indices) {
        // An index past the end would have the GPU read outside the vertex buffer.
        if (index >= data.vertices.size()) {
            Log::Error("render: mesh index " + std::to_string(index) + " is past its " +
                       std::to_string(data.vertices.size()) + " vertices");
            return {};
        }
    }
    MeshRecord m;
    m.ranges = data.ranges;
    // A mesh given without ranges gets a single one over all its indices.
    if (m.ranges.empty())
        m.ranges.push_back({0, static_cast<std::uint32_t>(data.indices.size()), {}});
    for (MeshRange& r : m.ranges) {
        // Added in 64 bits, because in 32 bits a start of 4294967295 plus 3 would wrap to 2 and
        // pass.
        if (std::uint64_t(r.firstIndex) + r.indexCount > data.indices.size() || r.indexCount % 3 != 0) {
            Log::Error("render: mesh range outside its index list or not made of whole triangles");
            return {};
        }
        bool hasBounds = r.boundsMin.x <= r.boundsMax.x && r.boundsMin.y <= r.boundsMax.y &&
                         r.boundsMin.z <= r.boundsMax.z;
        // Culling and light selection in DrawMeshes need bounds, so missing ones are taken from
        // the vertices this range's indices use.
        if (!hasBounds && r.indexCount > 0) {
            r.boundsMin = r.boundsMax = data.vertices[data.indices[r.firstIndex]].position;
            for (std::uint32_t i = r.firstIndex; i < r.firstIndex + r.indexCount; ++i) {
                r.boundsMin = glm::min(r.boundsMin, data.vertices[data.indices[i]].position);
                r.boundsMax = glm::max(r.boundsMax, data.vertices[data.indices[i]].position);
            }
        }
    }
    glGenVertexArrays(1, &m.vao);
    glGenBuffers(1, &m.vbo);
    glGenBuffers(1, &m.ebo);
    glBindVertexArray(m.vao);
    glBindBuffer(GL_ARRAY_BUFFER, m.vbo);
    GLsizeiptr vertexBytes = static_cast<GLsizeiptr>(data.vertices.size() * sizeof(Vertex));
    glBufferData(GL_ARRAY_BUFFER, vertexBytes, data.vertices.data(), GL_STATIC_DRAW);
    // Recorded in the bound vertex array, so it must come before that is unbound; DrawMeshes then
    // binds only the array.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.ebo);
    GLsizeiptr indexBytes = static_cast<GLsizeiptr>(data.indices.size() * sizeof(std::uint32_t));
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, indexBytes, data.indices.data(), GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                          reinterpret_cast<const void*>(offsetof(Vertex, normal)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                          reinterpret_cast<const void*>(offsetof(Vertex, uv)));
    glBindVertexArray(0);
    impl->pendingMeshBytes += vertexBytes + indexBytes;
    return impl->meshes.Add(std::move(m));
}

// Instances that use the mesh may stay; they are skipped from then on.
void Renderer::DestroyMesh(MeshId mesh)
{
    if (MeshRecord* m = impl->meshes.Get(mesh)) {
        glDeleteBuffers(1, &m->vbo);
        glDeleteBuffers(1, &m->ebo);
        glDeleteVertexArrays(1, &m->vao);
        impl->meshes.Remove(mesh);
    }
}

MaterialId Renderer::CreateMaterial(const Material& material)
{
    return impl->materials.Add(material);
}

// Mesh drawing looks materials up in every frame, so instances that use this one change at the
// next Render.
bool Renderer::SetMaterial(MaterialId id, const Material& material)
{
    Material* m = impl->materials.Get(id);
    if (!m)
        return false;
    *m = material;
    return true;
}

// Ranges that used it fall back to their instance's material, and instances to the default one.
void Renderer::DestroyMaterial(MaterialId id)
{
    impl->materials.Remove(id);
}

// Stored as given. Mesh and material handles are looked up only when drawing.
MeshInstanceId Renderer::CreateMeshInstance(const MeshInstance& instance)
{
    return impl->instances.Add(instance);
}

// Replaces the whole instance, overrides included, so the caller must pass every value and not
// just those that changed.
bool Renderer::SetMeshInstance(MeshInstanceId id, const MeshInstance& instance)
{
    MeshInstance* m = impl->instances.Get(id);
    if (!m)
        return false;
    *m = instance;
    return true;
}

void Renderer::DestroyMeshInstance(MeshInstanceId id)
{
    impl->instances.Remove(id);
}

// Sprites live in the batcher, not in a pool here; this method and the four after it hand over to
// it.
SpriteId Renderer::CreateSprite(const Sprite& sprite)
{
    return impl->sprites.Create(sprite);
}
bool Renderer::SetSprite(SpriteId id, const Sprite& sprite)
{
    return impl->sprites.Set(id, sprite);
}
bool Renderer::SetSpriteTransform(SpriteId id, const Mat4& world)
{
    return impl->sprites.SetTransform(id, world);
}
const Sprite* Renderer::GetSprite(SpriteId id) const
{
    return impl->sprites.Get(id);
}
void Renderer::DestroySprite(SpriteId id)
{
    impl->sprites.Destroy(id);
}

// The number of lights is not limited here: UploadFrameBlock picks the most relevant ones for each
// frame.
LightId Renderer::CreateLight(const PointLight& light)
{
    return impl->lights.Add(light);
}

// False when the light is gone. A change takes effect at the next Render.
bool Renderer::SetLight(LightId id, const PointLight& light)
{
    PointLight* l = impl->lights.Get(id);
    if (!l)
        return false;
    *l = light;
    return true;
}

void Renderer::DestroyLight(LightId id)
{
    impl->lights.Remove(id);
}
void Renderer::SetAmbient(Vec3 colour)
{
    impl->ambient = colour;
}
void Renderer::SetSkyLight(Vec3 colour)
{
    impl->sky = colour;
}
// Kept as given; field of view and planes are brought into range only when the projection is made.
void Renderer::SetCamera(const Camera& camera)
{
    impl->camera = camera;
}
const Camera& Renderer::GetCamera() const
{
    return impl->camera;
}
// Shows only if the quality settings allow fog too.
void Renderer::SetFog(const Fog& fog)
{
    impl->fog = fog;
}
// Also decides whether things beyond the fog can be left out, which needs the same colour here and
// in the fog.
void Renderer::SetClearColour(Vec3 colour)
{
    impl->clearColour = colour;
}

// Stores the settings with values brought into range, then refilters textures. Those with a filter
// of their own are not affected by the quality's filter.
void Renderer::SetSettings(const RenderSettings& settings)
{
    RenderSettings s = settings;
    // Clamping lets NaN through, so a scale that is not finite becomes full size first.
    s.renderScale = std::isfinite(s.renderScale) ? std::clamp(s.renderScale, 0.1f, 1.0f) : 1.0f;
    s.maxLights = std::clamp(s.maxLights, 0, kMaxLights);
    if (s.textureFilter == TextureFilter::FromQuality)
        s.textureFilter = TextureFilter::Nearest;
    impl->settings = s;
    // Custom settings belong to no level; SetQualityLevel sets the index again afterwards.
    impl->qualityIndex = -1;
    impl->textures.ForEach([&](TextureId id, TextureRecord& t) { impl->ApplyFilter(id, t); });
}

const RenderSettings& Renderer::Settings() const
{
    return impl->settings;
}

bool Renderer::SetQualityLevel(int index)
{
    const auto& levels = QualityLevels();
    if (index < 0 || index >= static_cast<int>(levels.size()))
        return false;
    SetSettings(levels[static_cast<std::size_t>(index)].settings);
    // After SetSettings, which has just reset it to -1.
    impl->qualityIndex = index;
    return true;
}

int Renderer::QualityLevelIndex() const
{
    return impl->qualityIndex;
}

// Adds a world line for the next Render only, so a line that should stay must be added every
// frame.
void Renderer::DrawLine(Vec3 from, Vec3 to, Vec4 colour, bool onTop)
{
    auto& list = onTop ? impl->topLines : impl->depthLines;
    // Both lists share one limit, as they go into one buffer.
    if (impl->depthLines.size() + impl->topLines.size() + 2 > kMaxLineVertices)
        return;
    list.push_back({from, colour});
    list.push_back({to, colour});
}

// Adds a rectangle as two triangles, six vertices. The uvRect gives the top-left corner in x and y
// and the bottom-right one in z and w.
void Renderer::DrawQuad2D(const Quad2D& q)
{
    const Rect& r = q.rect;
    Vec4 uv = q.uvRect;
    CanvasVertex tl{{r.x, r.y}, {uv.x, uv.y}, q.colour};
    CanvasVertex tr{{r.x + r.width, r.y}, {uv.z, uv.y}, q.colour};
    CanvasVertex bl{{r.x, r.y + r.height}, {uv.x, uv.w}, q.colour};
    CanvasVertex br{{r.x + r.width, r.y + r.height}, {uv.z, uv.w}, q.colour};
    impl->AddCanvas(GL_TRIANGLES, q.texture, q.scissor, {tl, tr, br, tl, br, bl});
}

void Renderer::DrawLine2D(Vec2 from, Vec2 to, Vec4 colour)
{
    // Through pixel centres, so a line along a row or column lands on exactly those pixels.
    CanvasVertex a{from + Vec2(0.5f), {0, 0}, colour};
    CanvasVertex b{to + Vec2(0.5f), {0, 0}, colour};
    // No texture, hence white, so the line shows its own colour.
    impl->AddCanvas(GL_LINES, {}, std::nullopt, {a, b});
}

// Draws recent frame times as bars over a dark panel, the newest at the right, with scaleMs
// filling the full height. It only adds canvas quads and lines, so it shows at the next Render.
void Renderer::DrawFrameTimeGraph(Rect area, std::span<const float> frameMs, float scaleMs)
{
    // Written with ! so that a NaN scale is turned away too.
    if (area.width < 2 || area.height < 2 || !(scaleMs > 0))
        return;
    DrawQuad2D({area, {0, 0, 1, 1}, {}, {0, 0, 0, 0.6f}, std::nullopt});
    float bottom = area.y + area.height - 1;
    // With a scale of 50 ms and a height of 101, a 25 ms frame is 50 pixels high; longer frames
    // stop at the top.
    auto heightOf = [&](float ms) { return std::clamp(ms / scaleMs, 0.0f, 1.0f) * (area.height - 1); };
    std::size_t n = frameMs.size();
    // At most one bar per pixel of width: of 200 times in an area 120 wide, the last 120 are
    // shown, starting with number 80.
    std::size_t shown = std::min<std::size_t>(n, static_cast<std::size_t>(area.width));
    float barWidth = shown > 0 ? area.width / float(shown) : 0;
    for (std::size_t i = 0; i < shown; ++i) {
        float ms = frameMs[n - shown + i];
        // Leaves a gap where the bar would be, so the others keep their places.
        if (!std::isfinite(ms))
            continue;
        // Green up to 16.7 ms (60 frames a second), yellow up to 33.3 ms (30), red beyond.
        Vec4 colour = ms <= 1000.0f / 60   ? Vec4(0.2f, 0.9f, 0.2f, 1)
                      : ms <= 1000.0f / 30 ? Vec4(0.95f, 0.85f, 0.1f, 1)
                                           : Vec4(0.95f, 0.2f, 0.15f, 1);
        float h = std::max(1.0f, heightOf(ms));
        // The height is at least one pixel, so very short frames still show, and each bar ends
        // exactly at the area's lower edge.
        Rect bar{area.x + float(i) * barWidth, bottom + 1 - h, std::max(1.0f, barWidth), h};
        DrawQuad2D({bar, {0, 0, 1, 1}, {}, colour, std::nullopt});
    }
    for (float guide : {1000.0f / 60, 1000.0f / 30}) {
        // A guide at or above the top of the scale would be pinned to the edge and mislead, so it
        // is left out.
        if (guide < scaleMs) {
            float y = bottom - heightOf(guide);
            DrawLine2D({area.x, y}, {area.x + area.width - 1, y}, {1, 1, 1, 0.5f});
        }
    }
}

// Draws one frame into the framebuffer bound at the call, then empties the line and canvas lists
// and fills in the statistics. The order of the first steps matters, as each uses what the one
// before it worked out.
void Renderer::Render(int width, int height)
{
    Impl& m = *impl;
    width = std::clamp(width, 1, kMaxTargetSide);
    height = std::clamp(height, 1, kMaxTargetSide);
    m.stats = {};
    GLint target = 0;
    // Asked before EnsureSceneTarget can bind our own framebuffer in its place.
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &target);
    m.lastTarget = target;
    m.lastWidth = width;
    m.lastHeight = height;

    // Sprites must have their final sheet and layer before they are sorted and uploaded.
    m.UpdateSheets();
    m.sprites.SortForView(m.camera.position, Rotate(glm::normalize(m.camera.rotation), kForward));
    m.stats.spriteBytesUploaded = m.sprites.Upload();
    // Sets the frustum that Cull reads two lines below.
    m.stats.frameBytesUploaded = m.UploadFrameBlock(float(width) / float(height));
    m.visibleDistance = m.VisibleDistance();
    m.stats.spriteBytesUploaded += m.sprites.Cull(m.frustum, m.camera.position, m.visibleDistance);

    // Below full size the world goes to our own target and is then upscaled nearest. At full
    // size it is drawn straight into the target when that gives the same pixels: the copy of a
    // whole frame costs a software rasterizer more than filling the window's buffer does.
    int sceneW = std::max(1, int(std::lround(width * m.settings.renderScale)));
    int sceneH = std::max(1, int(std::lround(height * m.settings.renderScale)));
    // The target is asked about only at full size, since a smaller world always needs its own
    // target.
    const bool direct = sceneW == width && sceneH == height && m.CanDrawInto(target);
    if (!direct)
        m.EnsureSceneTarget(sceneW, sceneH);
    glBindFramebuffer(GL_FRAMEBUFFER, direct ? static_cast<GLuint>(target) : m.sceneFbo);
    glViewport(0, 0, sceneW, sceneH);
    // Clearing obeys the scissor and the masks, so whatever earlier code left set is put right
    // first.
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glClearColor(m.clearColour.r, m.clearColour.g, m.clearColour.b, 1);
#if !defined(__EMSCRIPTEN__)
    glClearDepth(1);
#else
    glClearDepthf(1);
#endif
    if (direct) {
        // Only our part of the target, as the copy would have covered.
        glEnable(GL_SCISSOR_TEST);
        glScissor(0, 0, width, height);
    }
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
    glEnable(GL_DEPTH_TEST);
    // Less-or-equal lets a later surface at exactly the same depth draw over an earlier one.
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glFrontFace(GL_CW); // our triangles are clockwise seen from the front (left-handed world)

    // Opaque surfaces first so the depth test rejects hidden cut-out and sprite pixels early.
    m.DrawMeshes(false);
    m.DrawMeshes(true);
    m.DrawSprites();
    // What the batcher counts as visible, less what was drawn.
    m.stats.spritesCulled = static_cast<int>(m.sprites.VisibleCount()) - m.stats.spritesDrawn;
    long long immediate = 0;
    m.DrawLines(immediate);
    glBindVertexArray(0);

    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(target));
    // On either axis a pixel centre on a texel edge could round differently in the shader, so the
    // blit is used then. 800 up to 1200 blits, while 600 up to 1200 takes the textured rectangle.
    if (!direct && !(SamplesMissTexelEdges(sceneW, width) && SamplesMissTexelEdges(sceneH, height))) {
        // Only the read side changes; the caller's target, bound just above, receives the blit.
        glBindFramebuffer(GL_READ_FRAMEBUFFER, m.sceneFbo);
        glBlitFramebuffer(0, 0, sceneW, sceneH, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(target));
    } else if (!direct) {
        // Up to the whole target, nearest, colour only (the target's depth is left as it was).
        glViewport(0, 0, width, height);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_CULL_FACE);
        glUseProgram(m.upscaleProgram.Id());
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, m.sceneColour);
        glBindVertexArray(m.upscaleVao);
        // Four corners of a strip, worked out in the shader from the vertex number.
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        glBindVertexArray(0);
        glBindTexture(GL_TEXTURE_2D, 0); // it is drawn into again next frame
    }
    m.stats.quads2D = 0;
    // Six vertices per quad. Counted now, as the commands are cleared below.
    for (const CanvasCommand& c : m.canvasCommands) {
        if (c.mode == GL_TRIANGLES)
            m.stats.quads2D += c.count / 6;
    }
    m.DrawCanvas(width, height, immediate);
    glBindVertexArray(0);

    // Clearing keeps the memory, so a steady scene stops allocating after a few frames.
    m.depthLines.clear();
    m.topLines.clear();
    m.canvasVertices.clear();
    m.canvasCommands.clear();

    // Goes on from the count CanDrawInto may have started, so at most one error is logged per
    // frame.
    for (GLenum e = glGetError(); e != GL_NO_ERROR && m.stats.apiErrors < 64; e = glGetError()) {
        if (m.stats.apiErrors++ == 0)
            Log::Error("render: OpenGL error " + std::to_string(e) + " during the frame");
    }
    m.stats.immediateBytesUploaded = immediate;
    // Covers everything uploaded since the last Render, not only during this one.
    m.stats.textureBytesUploaded = m.pendingTextureBytes;
    m.stats.meshBytesUploaded = m.pendingMeshBytes;
    m.pendingTextureBytes = 0;
    m.pendingMeshBytes = 0;
    m.stats.bytesUploaded = m.stats.spriteBytesUploaded + m.stats.frameBytesUploaded +
                            m.stats.textureBytesUploaded + m.stats.meshBytesUploaded +
                            m.stats.immediateBytesUploaded;
}

// Figures of the last Render, reset when the next one begins.
const RenderStats& Renderer::Stats() const
{
    return impl->stats;
}

// Copies the last frame out of the framebuffer it was drawn into, which must still exist and hold
// it. Empty before the first Render.
Image Renderer::ReadPixels() const
{
    Image image;
    if (impl->lastWidth < 1 || impl->lastHeight < 1)
        return image;
    image.width = impl->lastWidth;
    image.height = impl->lastHeight;
    image.rgba.resize(std::size_t(image.width) * std::size_t(image.height) * 4);
    // The caller's read binding is put back afterwards.
    GLint previous = 0;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &previous);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(impl->lastTarget));
    // As with uploads, rows of four-byte pixels need no padding at this alignment.
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, image.width, image.height, GL_RGBA, GL_UNSIGNED_BYTE, image.rgba.data());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(previous));
    // OpenGL gives the bottom row first; ours start at the top.
    std::size_t row = std::size_t(image.width) * 4;
    std::vector<std::uint8_t> swap(row);
    // Swaps rows from the outside in: with 5 rows, 0 with 4 and 1 with 3, while the middle one
    // stays.
    for (int y = 0; y < image.height / 2; ++y) {
        std::uint8_t* a = image.rgba.data() + std::size_t(y) * row;
        std::uint8_t* b = image.rgba.data() + std::size_t(image.height - 1 - y) * row;
        std::memcpy(swap.data(), a, row);
        std::memcpy(a, b, row);
        std::memcpy(b, swap.data(), row);
    }
    return image;
}

// Waits until the GPU has done all work given so far, which makes timings include it.
void Renderer::Finish()
{
    glFinish();
}

} // namespace fs::render
