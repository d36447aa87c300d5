#pragma once
/// Level geometry as data: boxes with a picture per face. Static brushes become the level's
/// render mesh, its static colliders and the navigation mesh's input when a scene loads;
/// brushes that are not static follow their object (a door panel, a platform).
///
/// Faces: 0 +x (east), 1 -x (west), 2 +y (top), 3 -y (bottom), 4 +z (north), 5 -z (south).

#include "engine/core/Assets.h"
#include "engine/core/Component.h"

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace fs {

class Scene;

class Brush : public Component
{
public:
    /// Centre and size in the object's local space, metres.
    Vec3 center{0};
    Vec3 size{1};
    /// Picture of every face, unless a face has its own below.
    std::shared_ptr<Texture> texture;
    std::shared_ptr<Texture> east, west, top, bottom, north, south;
    /// Metres covered by one repeat of the picture.
    float textureScale = 2.0f;
    Color color = Color::White();
    bool solid = true;
    bool walkable = true;
    bool visible = true;
    bool isStatic = true;

    /// The picture of face f (0..5), falling back to `texture`.
    const std::shared_ptr<Texture>& FaceTexture(int face) const;

    static void Describe(TypeInfo<Brush>& t);
};

/// One brush placed in the world.
struct BrushBox
{
    const Brush* brush = nullptr;
    GameObject* object = nullptr;
    /// World-space centre, rotation and size (object scale applied).
    Vec3 center{0};
    Quat rotation{1, 0, 0, 0};
    Vec3 size{1};
};

/// The static brushes of every object that is (or will be, once created) active.
std::vector<BrushBox> CollectStaticBrushes(const Scene& scene);

/// Triangles of boxes (12 per box, outward facing), for navigation and collision.
void BoxTriangles(const BrushBox& box, std::vector<Vec3>& vertices, std::vector<int>& indices);

/// True when the object and all its ancestors are set active (whether created yet or not).
bool WillBeActive(const GameObject& object);

/// One symbol of a map grid's legend.
struct MapGridCell
{
    std::string symbol;
    /// "wall" (solid from floor to ceiling), "floor" (floor and ceiling slabs), or "void" (nothing).
    std::string kind = "floor";
    /// Heights in metres relative to the grid's object.
    float floorHeight = 0;
    float ceilingHeight = 4;
    std::shared_ptr<Texture> wall;
    std::shared_ptr<Texture> floor;
    std::shared_ptr<Texture> ceiling;
    bool hasCeiling = true;

    static void Describe(TypeInfo<MapGridCell>& t);
};

/// A compact way to lay out rooms: a character grid expanded into brushes when the level loads.
/// Row 0 is the north edge (largest z), columns run east (+x); the object's position is the
/// north-west corner. Neighbouring cells of the same symbol merge into larger boxes.
class MapGrid : public Component
{
public:
    float cellSize = 2;
    std::vector<std::string> rows;
    std::vector<MapGridCell> legend;
    float slabThickness = 0.25f;
    float textureScale = 2.0f;

    /// A grid spans at most this many cells (rows x longest row); a larger one makes nothing.
    static constexpr std::size_t kMaxCells = 4u << 20;
    /// Unknown symbols listed one by one; the rest are only counted.
    static constexpr std::size_t kMaxUnknownListed = 20;

    struct Expansion
    {
        /// "X at row R, column C" for the first unknown symbols, and how many more there were.
        std::vector<std::string> unknown;
        std::size_t moreUnknown = 0;
        std::size_t made = 0;
        bool tooLarge = false;     ///< more than kMaxCells: nothing was made
        bool stoppedShort = false; ///< `maxObjects` reached before the grid was done
    };

    /// Makes the brush objects as children of this component's object, with `make` creating
    /// each (uncreated) object, at most `maxObjects` of them.
    Expansion Expand(const std::function<GameObject*(const std::string& name, GameObject* parent)>& make,
                     std::size_t maxObjects) const;

    static void Describe(TypeInfo<MapGrid>& t);
};

} // namespace fs
