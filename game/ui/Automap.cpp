/*
 * Remembers which wall faces, door panels and exits have come into view and paints them into a
 * picture for an Image on the same object. Start builds the wall outline, one seen flag per
 * segment and the list of marks, and the later steps index into those. Each frame Update reads the
 * buttons, then Look spends a budget of rays on setting flags, then Draw paints whatever is
 * flagged around centre_, the ground point that Look stored. After Start a flag is set but not
 * cleared, so the map only fills up.
 */
#include "game/ui/Automap.h"

#include "engine/core/Assets.h"
#include "engine/core/Engine.h"
#include "engine/physics/Physics.h"
#include "engine/render/RenderComponents.h"
#include "engine/ui/UI.h"
#include "engine/ui/UISystem.h"
#include "game/level/DoorScript.h"
#include "game/level/LevelExit.h"
#include "game/level/LevelManager.h"
#include "game/level/SecretScript.h"

#include <algorithm>
#include <cmath>

using namespace fs;

Ref<Automap> Automap::_instance;

namespace {

// The picture is this many pixels high whatever the screen; its width follows the screen's shape.
constexpr int kPictureHeight = 360;
// A ratio rather than a fixed amount, so one step out undoes one step in at any zoom: 9 goes to
// 11.25 and back to 9.
constexpr float kZoomStep = 1.25f;

const Color kWall{0.86f, 0.80f, 0.62f, 1};
const Color kFullBackground{0.04f, 0.05f, 0.07f, 0.94f};
const Color kSecretFill{0.72f, 0.32f, 0.95f, 0.35f};
const Color kSecretEdge{0.80f, 0.45f, 1.0f, 1};
const Color kPlayer{0.35f, 1.0f, 0.45f, 1};
const Color kExit{0.3f, 0.95f, 0.55f, 0.45f};
const Color kExitEdge{0.45f, 1.0f, 0.6f, 1};

Color KeyColour(KeyType key)
{
    switch (key) {
    case KeyType::RedKey:
        return {0.95f, 0.18f, 0.15f, 1};
    case KeyType::BlueKey:
        return {0.25f, 0.45f, 1.0f, 1};
    case KeyType::YellowKey:
        return {1.0f, 0.86f, 0.12f, 1};
    case KeyType::GreenKey:
        return {0.2f, 0.88f, 0.3f, 1};
    case KeyType::None:
        break;
    }
    return {0.72f, 0.52f, 0.32f, 1}; // a plain door: wood brown
}

Vec2 Ground(Vec3 p)
{
    return Vec2(p.x, p.z);
}

// Scales the colour's own alpha instead of replacing it, so translucent fills keep their relation
// to solid lines: the exit fill at 0.45 drawn at overlay opacity 0.7 comes out at 0.315.
Color WithAlpha(Color c, float a)
{
    c.a *= a;
    return c;
}

} // namespace

const EnumTable& DescribeEnum(AutomapMode)
{
    static const EnumTable t{{"Off", 0}, {"Overlay", 1}, {"Full", 2}};
    return t;
}

void Automap::Describe(TypeInfo<Automap>& t)
{
    t.Field("mode", &Automap::mode)
        .Field("range", &Automap::range)
        .Field("zoom", &Automap::zoom)
        .Field("minZoom", &Automap::minZoom)
        .Field("maxZoom", &Automap::maxZoom)
        .Field("overlayOpacity", &Automap::overlayOpacity)
        .Field("raysPerFrame", &Automap::raysPerFrame)
        .Field("sightMask", &Automap::sightMask)
        .Field("seenWalls", &Automap::seenWalls)
        .Static("_instance", &Automap::_instance)
        .Operation("Cycle", &Automap::Cycle);
}

bool Automap::TakesWheel()
{
    Automap* map = Instance();
    return map && map->Enabled() && map->mode == AutomapMode::Full;
}

// The sprite and this component share one texture, so Draw can refill the pixels in place. Both
// must exist before Start, whose Show may draw at once.
void Automap::Awake()
{
    _instance = Ref<Automap>(this);
    texture_ = std::make_shared<Texture>();
    sprite_ = std::make_shared<Sprite>();
    sprite_->texture = texture_;
}

void Automap::Start()
{
    Scene& scene = GetScene();
    outline_.Build(scene);
    // Runs parallel to the outline's segments: index i means the same face in both, so the two
    // must be rebuilt together.
    seen_.assign(outline_.Segments().size(), false);
    seenWalls = 0;
    marks_.clear();
    for (DoorScript* door : scene.FindComponents<DoorScript>(true))
        if (GameObject* panel = door->doors.Get())
            marks_.push_back({Ref<GameObject>(panel), KeyColour(door->keyType), false, false});
    for (LevelExit* exit : scene.FindComponents<LevelExit>(true))
        marks_.push_back({Ref<GameObject>(&exit->Object()), kExit, false, true});
    physics_ = Context().Get<PhysicsService>();
    // An empty mask would let rays pass through everything. The layer's position in the name list
    // is its number; without a layer called "Level", every layer blocks sight.
    if (sightMask.bits == 0) {
        const std::vector<std::string>& layers = Context().LayerNames();
        auto level = std::find(layers.begin(), layers.end(), "Level");
        sightMask = level == layers.end() ? LayerMask::Everything()
                                          : LayerMask::Only(static_cast<int>(level - layers.begin()));
    }
    Show();
}

void Automap::Cycle()
{
    // Relies on the modes being numbered 0 to 2 without gaps: Full gives (2 + 1) % 3 = 0, which is
    // Off.
    mode = static_cast<AutomapMode>((static_cast<int>(mode) + 1) % 3);
    Show();
}

void Automap::Update()
{
    Input& input = Context().GetInput();
    if (input.GetButtonDown("Automap"))
        Cycle();
    if (mode != AutomapMode::Off) {
        float steps = 0;
        if (input.GetButtonDown("AutomapZoomIn"))
            ++steps;
        if (input.GetButtonDown("AutomapZoomOut"))
            --steps;
        if (mode == AutomapMode::Full) {
            const float wheel = input.GetAxis("Mouse ScrollWheel");
            steps += wheel > 0 ? 1.0f : wheel < 0 ? -1.0f : 0.0f;
        }
        // Pressing both buttons at once gives zero steps and a factor of 1. The upper bound is
        // never below minZoom, so a maxZoom set too low pins the zoom at minZoom.
        zoom = std::clamp(zoom * std::pow(kZoomStep, steps), std::max(minZoom, 0.01f),
                          std::max(maxZoom, minZoom));
    }
    Look();
    if (mode != AutomapMode::Off)
        Draw();
}

// ---- what the player sees -----------------------------------------------------------------

bool Automap::InView(Vec2 eye, Vec2 forward, float cosHalfView, Vec2 point, Vec2 normal) const
{
    // The point is lifted 5 cm off the face along its normal. A face is turned to the eye when the
    // direction from eye to point runs against that normal, hence the sign test below.
    const Vec2 d = point + normal * 0.05f - eye;
    const float distance = glm::length(d);
    if (!(distance <= range) || glm::dot(d, normal) >= 0)
        return false; // too far, or seen from behind
    // Within half a metre the angle is not tested, which also keeps a distance of zero out of the
    // division.
    return distance <= 0.5f || glm::dot(d / distance, forward) >= cosHalfView;
}

bool Automap::Clear(Vec3 eye, Vec2 point, Vec2 normal, float slack)
{
    if (!physics_)
        return true;
    // Paid even when the point turns out too close to need a cast. Without a physics service
    // nothing is paid and everything in view counts as seen.
    --raysLeft_;
    const Vec2 target = point + normal * 0.05f;
    // The ray runs level at the eye's height, so what blocks sight is judged there and not at the
    // foot of the wall. It ends `slack` short so the face itself is not taken for an obstacle: 10
    // m with a slack of 0.35 casts 9.65 m.
    const Vec3 ray = Vec3(target.x, eye.y, target.y) - eye;
    const float length = glm::length(ray);
    if (!(length > slack))
        return true;
    RaycastHit hit;
    return !physics_->RayCast(eye, ray / length, length - slack, sightMask, &hit, TriggerQuery::Ignore);
}

void Automap::Look()
{
    Camera* camera = Camera::Main(GetScene());
    if (!camera)
        return;
    const Vec3 eye = camera->Object().Position();
    Vec2 forward = Ground(camera->Forward());
    if (!(glm::length(forward) > 1e-4f))
        return; // looking straight up or down: nothing on the walls' plane is in view
    forward = glm::normalize(forward);
    centre_ = Ground(eye);
    // The horizontal half-angle of the view, a little wider so a wall at the edge counts.
    float aspect = 16.0f / 9.0f;
    if (UISystem* ui = Context().Get<UISystem>())
        aspect = ui->ScreenSize().x / std::max(ui->ScreenSize().y, 1.0f);
    // The camera's angle is the vertical one, so it is widened by the screen's shape: 60 degrees
    // at 16:9 gives atan(tan 30 * 1.778), about 0.80 radians, and 0.85 with the margin.
    const float halfV = glm::radians(std::clamp(camera->fieldOfView, 1.0f, 179.0f)) * 0.5f;
    const float halfH = std::min(std::atan(std::tan(halfV) * aspect) + 0.05f, 3.1f);
    const float cosHalf = std::cos(halfH);

    // The middle first; a face half hidden by a corner shows at one of its quarters.
    static constexpr float kSamples[] = {0.5f, 0.2f, 0.8f};
    const std::vector<MapSegment>& segments = outline_.Segments();
    candidates_.clear();
    // This pass casts no rays: it only gathers unseen faces with at least one sample point in
    // view, and the loop further down spends the rays on them.
    outline_.ForEachNear(centre_, range, [&](std::size_t i) {
        if (seen_[i])
            return;
        const MapSegment& s = segments[i];
        for (float at : kSamples)
            if (InView(centre_, forward, cosHalf, s.a + (s.b - s.a) * at, s.normal)) {
                candidates_.push_back(i);
                return;
            }
    });
    // Faces in view but hidden would take the same rays every frame: each frame goes on where
    // the last one stopped, so every face in view gets its turn.
    raysLeft_ = std::max(raysPerFrame, 1);
    LookAtMarks(eye, forward, cosHalf); // few, so first
    const std::size_t n = candidates_.size();
    std::size_t done = 0;
    for (; done < n && raysLeft_ > 0; ++done) {
        // Wraps round the list: with 10 candidates and the cursor at 8, the faces tried are 8, 9,
        // 0, 1 and so on.
        const std::size_t i = candidates_[(cursor_ + done) % n];
        const MapSegment& s = segments[i];
        for (float at : kSamples) {
            const Vec2 p = s.a + (s.b - s.a) * at;
            if (raysLeft_ > 0 && InView(centre_, forward, cosHalf, p, s.normal) &&
                Clear(eye, p, s.normal, 0.02f)) {
                seen_[i] = true;
                ++seenWalls;
                break;
            }
        }
    }
    // With no candidates the cursor returns to 0, which also avoids a remainder by zero.
    cursor_ = n ? (cursor_ + done) % n : 0;
}

void Automap::LookAtMarks(Vec3 eye, Vec2 forward, float cosHalfView)
{
    for (Mark& mark : marks_) {
        const GameObject* object = mark.object.Get();
        if (mark.seen || !object || raysLeft_ <= 0)
            continue;
        const Vec2 middle = Ground(object->Position());
        // A door is seen from either face; an exit from wherever the player stands.
        Vec2 facing = mark.isExit ? Ground(eye) - middle : Ground(object->Forward());
        // Standing right on an exit's middle leaves no direction to normalise, so the mark waits
        // for a later frame.
        if (!(glm::length(facing) > 1e-4f))
            continue;
        facing = glm::normalize(facing);
        // Turns a door's normal to the player's side, since InView rejects a face seen from
        // behind. An exit's already points at the eye.
        if (glm::dot(Ground(eye) - middle, facing) < 0)
            facing = -facing;
        // The ray may end on a door's panel itself: it stops short by more than half its thickness.
        mark.seen =
            InView(Ground(eye), forward, cosHalfView, middle, facing) && Clear(eye, middle, facing, 0.35f);
    }
}

// ---- drawing ------------------------------------------------------------------------------

Vec2 Automap::ToPicture(Vec2 ground) const
{
    const Vec2 middle(raster_.Width() * 0.5f, raster_.Height() * 0.5f);
    // World z grows northwards while picture rows grow downwards, hence the minus. In a 640 by 360
    // picture at zoom 9, a point 10 m east and 10 m north of the centre lands at (410, 90).
    return middle + Vec2(ground.x - centre_.x, -(ground.y - centre_.y)) * zoom;
}

void Automap::DrawBox(const GameObject& object, Vec3 centre, Vec3 size, Color fill, Color edge)
{
    const Vec3 h = size * 0.5f;
    Vec2 p[4];
    // The corners go round the footprint in order, so each one and the next, with the last
    // wrapping to the first, form an edge. They pass through the object's transform, so a turned
    // door is drawn turned.
    const Vec3 local[4] = {{-h.x, 0, h.z}, {h.x, 0, h.z}, {h.x, 0, -h.z}, {-h.x, 0, -h.z}};
    for (int i = 0; i < 4; ++i)
        p[i] = ToPicture(Ground(object.TransformPoint(centre + local[i])));
    raster_.Quad(p[0], p[1], p[2], p[3], fill);
    if (edge.a > 0)
        for (int i = 0; i < 4; ++i)
            raster_.Line(p[i], p[(i + 1) % 4], 1.5f, edge);
}

void Automap::Draw()
{
    int width = kPictureHeight * 16 / 9;
    if (UISystem* ui = Context().Get<UISystem>()) {
        const Vec2 screen = ui->ScreenSize();
        // Follows the screen's shape, 640 for 1920 by 1080, and stays within 90 to 1440 however
        // odd the window.
        width =
            std::clamp(static_cast<int>(std::lround(kPictureHeight * screen.x / std::max(screen.y, 1.0f))),
                       kPictureHeight / 4, kPictureHeight * 4);
    }
    if (raster_.Width() != width || raster_.Height() != kPictureHeight)
        raster_.Resize(width, kPictureHeight);
    const bool full = mode == AutomapMode::Full;
    const float alpha = full ? 1.0f : std::clamp(overlayOpacity, 0.0f, 1.0f);
    raster_.Clear(full ? kFullBackground : Color{0, 0, 0, 0});

    // Thicker lines close up, so walls stay walls at every zoom.
    const float wallWidth = std::clamp(zoom * 0.2f, 1.0f, 3.0f);
    const std::vector<MapSegment>& segments = outline_.Segments();
    for (std::size_t i = 0; i < segments.size(); ++i)
        if (seen_[i])
            raster_.Line(ToPicture(segments[i].a), ToPicture(segments[i].b), wallWidth,
                         WithAlpha(kWall, alpha));

    if (const LevelManager* level = LevelManager::Instance())
        for (std::size_t i = 0; i < level->SecretRoom.size() && i < level->FindSecret.size(); ++i) {
            const SecretScript* secret = level->SecretRoom[i].Get();
            const BoxCollider* box = secret ? secret->Object().GetComponent<BoxCollider>() : nullptr;
            if (level->FindSecret[i] && box)
                DrawBox(secret->Object(), box->Center(), box->Size(), WithAlpha(kSecretFill, alpha),
                        WithAlpha(kSecretEdge, alpha));
        }

    for (const Mark& mark : marks_) {
        const GameObject* object = mark.object.Get();
        if (!mark.seen || !object)
            continue;
        // Stands in for an object without a box collider: 2 m wide and 0.2 m deep.
        Vec3 size(2, 0, 0.2f);
        Vec3 centre(0);
        if (const BoxCollider* box = object->GetComponent<BoxCollider>()) {
            size = box->Size();
            centre = box->Center();
        }
        if (mark.isExit) {
            DrawBox(*object, centre, size, WithAlpha(mark.colour, alpha), WithAlpha(kExitEdge, alpha));
            continue;
        }
        // At least two pixels deep, so a thin panel still reads as a door from afar.
        size.z = std::max(size.z, 2.5f / std::max(zoom, 0.01f));
        // An edge with zero alpha makes DrawBox leave out the outline.
        DrawBox(*object, centre, size, WithAlpha(mark.colour, alpha), Color{0, 0, 0, 0});
    }

    if (Camera* camera = Camera::Main(GetScene())) {
        Vec2 f = Ground(camera->Forward());
        f = glm::length(f) > 1e-4f ? glm::normalize(f) : Vec2(0, 1);
        const Vec2 dir(f.x, -f.y); // north is up in the picture
        // At right angles to dir, for the arrow's two rear corners. Facing north, dir is (0, -1)
        // and side is (1, 0): the tip lies 8 pixels up, the corners 5 down and 5 to either side.
        const Vec2 side(-dir.y, dir.x);
        const Vec2 c = ToPicture(centre_);
        raster_.Triangle(c + dir * 8.0f, c - dir * 5.0f + side * 5.0f, c - dir * 5.0f - side * 5.0f,
                         WithAlpha(kPlayer, std::max(alpha, 0.85f)));
    }

    texture_->SetPixels(raster_.Width(), raster_.Height(), raster_.Pixels());
    // The sprite's rectangle must follow the raster, whose width changes with the window.
    sprite_->rect = Vec4(0, 0, static_cast<float>(raster_.Width()), static_cast<float>(raster_.Height()));
    if (Image* image = Object().GetComponent<Image>())
        image->sprite = sprite_;
}

// Only the Image is switched off, not this component, so Update goes on noting walls. Drawing here
// keeps an outdated picture from appearing when the map comes up.
void Automap::Show()
{
    Image* image = Object().GetComponent<Image>();
    if (!image)
        return;
    image->SetEnabled(mode != AutomapMode::Off);
    if (mode != AutomapMode::Off)
        Draw();
}
