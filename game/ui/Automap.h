#pragma once
// The automap: the walls the player has seen, doors in their key colours, the way out once
// seen, the secret areas found, and the player as an arrow at the middle, north up. The "Automap" button
// cycles it off, over the view (translucent) and full screen; "AutomapZoomIn" / "AutomapZoomOut" (and the
// mouse wheel on the full-screen map) zoom it.
//
// A wall face counts as seen once it was in view: on the side the player stands, within
// `range`, inside the camera's field of view, and not hidden (a ray from the eye reaches it).
// Walls are noted whether or not the map is shown.

#include "engine/core/Component.h"
#include "engine/core/LayerMask.h"
#include "game/ui/MapOutline.h"
#include "game/ui/MapRaster.h"

#include <memory>
#include <vector>

namespace fs {
class Image;
class Texture;
class Sprite;
class PhysicsService;
} // namespace fs

enum class AutomapMode
{
    Off = 0,
    Overlay = 1,
    Full = 2
};
const fs::EnumTable& DescribeEnum(AutomapMode);

class Automap : public fs::Component
{
public:
    AutomapMode mode = AutomapMode::Off;
    float range = 24;            ///< metres, > 0: walls further off are not noted
    float zoom = 9;              ///< map pixels per metre (the map is 360 pixels high), minZoom..maxZoom
    float minZoom = 2;           ///< > 0
    float maxZoom = 40;          ///< >= minZoom
    float overlayOpacity = 0.7f; ///< 0..1: how strongly the map over the view shows
    int raysPerFrame = 64;       ///< >= 1: sight checks a frame; the rest wait for the next
    fs::LayerMask sightMask;     ///< what hides a wall (the level's layer when left empty)
    int seenWalls = 0;           ///< wall faces seen so far

    static fs::Ref<Automap> _instance;
    static Automap* Instance() { return _instance.Get(); }
    /// True while the full-screen map is up: the mouse wheel zooms it rather than changing weapon.
    static bool TakesWheel();

    void Awake() override;
    void Start() override;
    void Update() override;

    /// Cycles off, over the view, full screen.
    void Cycle();
    /// Notes what the player sees now (Update does, each frame).
    void Look();
    /// Draws the map into Picture() as it stands (Update does while it is shown).
    void Draw();

    const MapOutline& Outline() const { return outline_; }
    bool Seen(std::size_t segment) const { return segment < seen_.size() && seen_[segment]; }
    const MapRaster& Picture() const { return raster_; }
    /// Where a point of the ground plane (x, world z) falls in Picture(), pixels.
    fs::Vec2 ToPicture(fs::Vec2 ground) const;

    static void Describe(fs::TypeInfo<Automap>& t);

private:
    /// A door's panel or an exit's trigger box: drawn in its colour once seen.
    struct Mark
    {
        fs::Ref<fs::GameObject> object;
        fs::Color colour;
        bool seen = false;
        bool isExit = false;
    };
    /// Whether `point` of a face turned to `normal` lies in range and in the view (no ray yet).
    bool InView(fs::Vec2 eye, fs::Vec2 forward, float cosHalfView, fs::Vec2 point, fs::Vec2 normal) const;
    /// Whether a ray from the eye reaches `point` (one ray of this frame's budget).
    bool Clear(fs::Vec3 eye, fs::Vec2 point, fs::Vec2 normal, float slack);
    void LookAtMarks(fs::Vec3 eye, fs::Vec2 forward, float cosHalfView);
    void DrawBox(const fs::GameObject& object, fs::Vec3 centre, fs::Vec3 size, fs::Color fill,
                 fs::Color edge);
    void Show();

    MapOutline outline_;
    std::vector<bool> seen_;
    std::vector<Mark> marks_;
    MapRaster raster_;
    fs::Vec2 centre_{0}; ///< the ground point at the picture's middle
    fs::PhysicsService* physics_ = nullptr;
    int raysLeft_ = 0;
    std::vector<std::size_t> candidates_;
    std::size_t cursor_ = 0;
    std::shared_ptr<fs::Texture> texture_;
    std::shared_ptr<fs::Sprite> sprite_;
};
