#pragma once
/// Rendering as components: the camera, sprite and box renderers, point lights, and the sprite
/// animator with its controller asset. The render service (RenderService.h) mirrors them into
/// the renderer once a frame and sends only what changed; without a render service they are
/// plain data (and animators stand still unless someone calls Advance).
///
/// Registered names (RegisterRenderTypes): "Camera", "SpriteRenderer", "MeshRenderer", "Light",
/// "Animator", and the data asset "AnimatorController".
///
/// Materials (engine/core/Assets.h) as these components read them: `color` multiplies the
/// picture; `emissionColor` (times `emissionMap`, white when none) is added after lighting, so
/// it glows in the dark; shader "Unlit" ignores lights and ambient light. Sprites are always
/// cut out at the material's `alphaCutoff` (0.5 without a material); boxes only with shader
/// "Sprite", otherwise they are opaque. A sprite's picture comes from its Sprite, never from the
/// material's `texture`; a box's picture is the material's `texture` on every face.

#include "engine/core/Assets.h"
#include "engine/core/Component.h"
#include "engine/core/ServiceList.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace fs {

class Image;
class RenderService;

/// What the player looks through: from its object, along the object's forward axis (+z), with
/// the object's +x to the right of the picture and +y up.
///
/// The main camera is the enabled Camera on the active object tagged "MainCamera", else the
/// first enabled Camera on an active object.
class Camera : public Component
{
public:
    /// Vertical field of view, degrees; drawn clamped to 1..179. The game changes it every frame.
    float fieldOfView = 60;
    /// Metres, > 0.
    float nearClipPlane = 0.05f;
    /// Metres, > nearClipPlane.
    float farClipPlane = 200;

    /// The viewing direction, the picture's right and up, as world unit vectors.
    Vec3 Forward() const;
    Vec3 Right() const;
    Vec3 Up() const;

    /// The scene's main camera (see above), or null.
    static Camera* Main(const Scene& scene);

    void OnEnable() override;
    void OnDisable() override;

    static void Describe(TypeInfo<Camera>& t);

private:
    friend class RenderService;
    ServiceLink link_;
};

/// A flat picture in the x-y plane of its object: x to the right, y up, seen from the object's
/// -z side (a billboard component turns the object to the camera). Both sides show. The
/// sprite's pivot sits on the object's origin; the object's scale scales the picture.
class SpriteRenderer : public Component
{
public:
    /// The picture; none draws nothing. Assigning the same sprite again costs nothing.
    std::shared_ptr<Sprite> sprite;
    /// Multiplies the picture (and the material's colour). Sprites are cut out, never blended:
    /// the alpha multiplies the picture's alpha before the cut-out test.
    Color color = Color::White();
    /// Optional: colour, glow (emission colour and map), cut-out threshold, "Unlit".
    std::shared_ptr<Material> material;
    /// false: drawn at full brightness whatever the lights (fog still applies).
    bool lit = true;
    /// Mirrors the picture left to right about the object's origin.
    bool flipX = false;

    /// This renderer's own material: a copy of `material` (or of a plain sprite material when
    /// there is none), made on the first call and whenever `material` was replaced since;
    /// `material` then points to it, so changes to it affect this renderer only.
    Material& MaterialInstance();

    void OnEnable() override;
    void OnDisable() override;

    static void Describe(TypeInfo<SpriteRenderer>& t);

private:
    friend class RenderService;
    ServiceLink link_;
    std::shared_ptr<Material> instance_;
};

/// A box that follows its object (door panels, platforms, other moving boxes): the material's
/// texture on every face, repeating every `textureScale` metres (anchored to the box's object,
/// so the picture moves with it).
class MeshRenderer : public Component
{
public:
    /// Centre and size in the object's local space, metres; every side > 0 or nothing is drawn.
    Vec3 center{0};
    Vec3 size{1};
    /// Metres covered by one repeat of the picture's width, > 0.
    float textureScale = 2.0f;
    /// None: plain white, lit.
    std::shared_ptr<Material> material;

    /// As SpriteRenderer::MaterialInstance (a copy of a plain lit material when there is none).
    Material& MaterialInstance();

    void OnEnable() override;
    void OnDisable() override;

    static void Describe(TypeInfo<MeshRenderer>& t);

private:
    friend class RenderService;
    ServiceLink link_;
    std::shared_ptr<Material> instance_;
};

/// A point light at its object. Lights the level and lit sprites and boxes.
class Light : public Component
{
public:
    /// Red, green and blue are used (0..1, or more for a brighter light); alpha is ignored.
    Color color = Color::White();
    /// Multiplies the colour, >= 0.
    float intensity = 1;
    /// Metres, > 0; the light falls smoothly to nothing at this distance.
    float range = 10;

    void OnEnable() override;
    void OnDisable() override;

    static void Describe(TypeInfo<Light>& t);

private:
    friend class RenderService;
    ServiceLink link_;
};

// ---------------------------------------------------------------------------------------------
// Sprite animation

/// A named run of sprite frames.
struct AnimatorState
{
    std::string name;
    std::vector<std::shared_ptr<Sprite>> frames;
    /// Frames per second, > 0.
    float fps = 12;
    /// true: starts over after the last frame. false: goes to `next` when it ends, or, without
    /// one, holds its last frame.
    bool loop = true;
    std::string next;

    static void Describe(TypeInfo<AnimatorState>& t);
};

struct AnimatorParameter
{
    std::string name;
    /// The value an animator starts with.
    bool value = false;

    static void Describe(TypeInfo<AnimatorParameter>& t);
};

/// While the state `from` plays and `parameter` equals `value`, the animator goes to `to`.
struct AnimatorTransition
{
    std::string from;
    std::string to;
    std::string parameter;
    bool value = true;

    static void Describe(TypeInfo<AnimatorTransition>& t);
};

/// The states, parameters and transitions of an animator: a data asset (a JSON file):
///     {"states": [{"name": "Idle", "frames": ["art/.../idle.png"], "fps": 8, "loop": true},
///                 {"name": "Shot", "frames": [...], "fps": 12, "loop": false, "next": "Idle"}],
///      "defaultState": "Idle", "parameters": [{"name": "aim", "value": false}],
///      "transitions": [{"from": "Idle", "to": "AimIdle", "parameter": "aim", "value": true}]}
/// Without "defaultState" the first state is the default. Problems() lists what is wrong; an
/// Animator reports them when its level is checked.
class AnimatorController : public Asset
{
public:
    std::vector<AnimatorState> states;
    std::string defaultState;
    std::vector<AnimatorParameter> parameters;
    std::vector<AnimatorTransition> transitions;

    /// Index into `states` (first of that name), -1 when there is none.
    int FindState(std::string_view name) const;
    /// Index into `parameters`, -1 when there is none.
    int FindParameter(std::string_view name) const;
    /// The default state's index; -1 only when there are no states.
    int DefaultStateIndex() const;
    /// Every problem: no states, a state without frames or with a rate that is not > 0, names
    /// used twice, a default state, next state or transition naming what does not exist.
    std::vector<std::string> Problems() const;

    static void Describe(TypeInfo<AnimatorController>& t);
};

/// Plays the states of its controller on the SpriteRenderer of its own object (and on a UI Image
/// there, if any), in scaled game time. Starts in the default state with the parameters' start
/// values each time it is enabled. The render service advances every enabled animator after the
/// Updates of each frame; a frame's sprite is written only when the frame shown changes, so the
/// game may set a picture itself in between.
class Animator : public Component
{
public:
    std::shared_ptr<AnimatorController> controller;

    /// Plays the state named `stateName` from its first frame; asking for the state already
    /// playing leaves it running. Unknown names are ignored (with one warning per name).
    void Play(const std::string& stateName);
    /// As Play; with `restart` the state starts over even when it is playing already.
    void Play(const std::string& stateName, bool restart);
    /// Parameters by name; unknown names are ignored (warned once) and read as false.
    void SetBool(const std::string& name, bool value);
    bool GetBool(const std::string& name) const;

    /// "" when there is no controller or it has no states.
    const std::string& CurrentStateName() const;
    /// Seconds: frames / fps of the current state; 0 when there is none.
    float CurrentStateLength() const;
    /// Seconds since the current state began (within the current round, for a looping state).
    float CurrentStateTime() const;
    /// The frame shown, 0-based; -1 when there is none.
    int CurrentFrame() const;

    /// Moves time on by `seconds` (>= 0) of game time: transitions, frames, the end of a
    /// non-looping state (`next`, or the last frame held).
    void Advance(float seconds);
    /// Asks the memory ahead for what Advance reads (for the service's loop over thousands).
    void PrefetchAdvance() const
    {
        __builtin_prefetch(&controller);
        __builtin_prefetch(&shownFrame_);
    }

    void OnEnable() override;
    void OnDisable() override;

    static void Describe(TypeInfo<Animator>& t);

private:
    friend class RenderService;
    bool Ready();
    void Reset();
    void Enter(int state, float time = 0);
    void ShowFrame();
    void Warn(const std::string& what, const std::string& name) const;

    /// Where frames are shown: the object's SpriteRenderer and Image, looked up again only when
    /// the scene's objects or components have changed since.
    void FindTargets();

    ServiceLink link_;
    SpriteRenderer* targetRenderer_ = nullptr;
    Image* targetImage_ = nullptr;
    std::uint64_t targetsVersion_ = 0;
    /// The controller the state below belongs to (kept alive while it is in use).
    std::shared_ptr<AnimatorController> bound_;
    int state_ = -1;
    float time_ = 0;
    int shownFrame_ = -1;
    std::vector<bool> parameters_;
    mutable std::vector<std::string> warned_;
};

/// Registers the component and asset types above for level files. Safe to call twice.
void RegisterRenderTypes();

} // namespace fs
