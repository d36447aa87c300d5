/*
 * Turns level boxes into world-space geometry, and character grids into such boxes.
 * CollectStaticBrushes places each eligible brush in the world as a BrushBox, the form
 * BoxTriangles takes to append corners and indices. MapGrid::Expand merges equal cells into
 * rectangles and gives each resulting box its own child object with a Brush in the grid's local
 * space, so moving the grid's object moves the whole layout.
 */
#include "engine/core/Brush.h"

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"

#include <algorithm>
#include <map>

namespace fs {

void Brush::Describe(TypeInfo<Brush>& t)
{
    t.Field("center", &Brush::center)
        .Field("size", &Brush::size)
        .Range(0, 10000)
        .Field("texture", &Brush::texture)
        .Field("east", &Brush::east)
        .Field("west", &Brush::west)
        .Field("top", &Brush::top)
        .Field("bottom", &Brush::bottom)
        .Field("north", &Brush::north)
        .Field("south", &Brush::south)
        .Field("textureScale", &Brush::textureScale)
        .Field("color", &Brush::color)
        .Field("solid", &Brush::solid)
        .Field("walkable", &Brush::walkable)
        .Field("visible", &Brush::visible)
        .Field("isStatic", &Brush::isStatic)
        .Validate([](const Brush& b, ValidateContext& ctx) {
            // Written as a negated "greater than" so that NaN, which fails every comparison, is
            // reported as well as zero and negative sides.
            if (!(b.size.x > 0 && b.size.y > 0 && b.size.z > 0))
                ctx.Error("Brush.size", "every side must be larger than 0");
            if (!(b.textureScale > 0))
                ctx.Error("Brush.textureScale", "must be larger than 0");
        });
}

const std::shared_ptr<Texture>& Brush::FaceTexture(int face) const
{
    // The order must match the face numbers 0 to 5. A number outside that range, or a face without
    // its own picture, ends at the shared `texture`, which may itself be null. The result refers
    // to a member, so it is valid only as long as the brush.
    const std::shared_ptr<Texture>* faces[6] = {&east, &west, &top, &bottom, &north, &south};
    if (face >= 0 && face < 6 && *faces[face])
        return *faces[face];
    return texture;
}

bool WillBeActive(const GameObject& object)
{
    // Reads each object's own flag up to the root, so one inactive ancestor is enough to give
    // false.
    for (const GameObject* o = &object; o; o = o->Parent())
        if (!o->ActiveSelf())
            return false;
    return true;
}

std::vector<BrushBox> CollectStaticBrushes(const Scene& scene)
{
    std::vector<BrushBox> out;
    scene.ForEachObject([&](GameObject& o) {
        for (Brush* b : o.GetComponents<Brush>()) {
            if (!b->isStatic || !b->Enabled() || !WillBeActive(o))
                continue;
            BrushBox box;
            box.brush = b;
            box.object = &o;
            box.rotation = o.Rotation();
            box.center = o.TransformPoint(b->center);
            // A mirrored (negative) scale would give negative sides, and with one axis flipped
            // BoxTriangles would wind every face inward; the absolute value prevents that.
            box.size = glm::abs(b->size * o.LossyScale());
            out.push_back(box);
        }
    });
    return out;
}

void BoxTriangles(const BrushBox& box, std::vector<Vec3>& vertices, std::vector<int>& indices)
{
    Vec3 h = box.size * 0.5f;
    // Indices are offset by the vertices already present, so several boxes can share one pair of
    // lists: the second box in an empty list starts at 8.
    int base = static_cast<int>(vertices.size());
    for (int i = 0; i < 8; ++i) {
        // Each bit of `i` picks the sign on one axis. Corner 5 (bits 1 and 4) is (+h.x, -h.y,
        // +h.z).
        Vec3 local((i & 1) ? h.x : -h.x, (i & 2) ? h.y : -h.y, (i & 4) ? h.z : -h.z);
        vertices.push_back(box.center + box.rotation * local);
    }
    // Corner index bits: 1 = +x, 2 = +y, 4 = +z. Each face wound so its normal points outward
    // in our left-handed frame when seen from outside (clockwise).
    static const int faces[6][4] = {
        {1, 3, 7, 5}, // +x
        {0, 4, 6, 2}, // -x
        {2, 6, 7, 3}, // +y
        {0, 1, 5, 4}, // -y
        {4, 5, 7, 6}, // +z
        {0, 2, 3, 1}, // -z
    };
    // Each quad is split along the diagonal from its first to its third corner: +x {1, 3, 7, 5}
    // becomes triangles 1, 3, 7 and 1, 7, 5, which keeps the winding of the quad.
    for (auto& f : faces) {
        indices.insert(indices.end(),
                       {base + f[0], base + f[1], base + f[2], base + f[0], base + f[2], base + f[3]});
    }
}

// ---- map grids --------------------------------------------------------------------------------

void MapGridCell::Describe(TypeInfo<MapGridCell>& t)
{
    t.Field("symbol", &MapGridCell::symbol)
        .Field("kind", &MapGridCell::kind)
        .Field("floorHeight", &MapGridCell::floorHeight)
        .Field("ceilingHeight", &MapGridCell::ceilingHeight)
        .Field("wall", &MapGridCell::wall)
        .Field("floor", &MapGridCell::floor)
        .Field("ceiling", &MapGridCell::ceiling)
        .Field("hasCeiling", &MapGridCell::hasCeiling);
}

void MapGrid::Describe(TypeInfo<MapGrid>& t)
{
    t.Field("cellSize", &MapGrid::cellSize)
        .Range(0.1, 100)
        .Field("rows", &MapGrid::rows)
        .Field("legend", &MapGrid::legend)
        .Field("slabThickness", &MapGrid::slabThickness)
        .Field("textureScale", &MapGrid::textureScale)
        .Validate([](const MapGrid& g, ValidateContext& ctx) {
            if (!(g.cellSize > 0))
                ctx.Error("MapGrid.cellSize", "must be larger than 0");
            for (const MapGridCell& c : g.legend) {
                if (c.symbol.size() != 1)
                    ctx.Error("MapGrid.legend", "each symbol is one character, not \"" + c.symbol + "\"");
                if (c.kind != "wall" && c.kind != "floor" && c.kind != "void")
                    ctx.Error("MapGrid.legend", "kind of \"" + c.symbol + "\" must be wall, floor or void");
                // Void cells make no boxes, so their heights are not checked.
                if (c.kind != "void" && c.ceilingHeight <= c.floorHeight)
                    ctx.Error("MapGrid.legend",
                              "ceilingHeight of \"" + c.symbol + "\" must be above its floorHeight");
            }
        });
}

// Scans the grid from the north-west, growing a rectangle from each cell not yet taken and turning
// it into one wall box, or a floor slab with an optional ceiling slab. `make` must return a usable
// object, as its result is used unchecked. Problems are reported through the returned Expansion.
MapGrid::Expansion MapGrid::Expand(const std::function<GameObject*(const std::string&, GameObject*)>& make,
                                   std::size_t maxObjects) const
{
    Expansion result;
    std::map<char, const MapGridCell*> bySymbol;
    // When two legend entries share a symbol the later one wins. The stored pointers stay good
    // because the legend is not changed during the expansion.
    for (const MapGridCell& c : legend)
        if (c.symbol.size() == 1)
            bySymbol[c.symbol[0]] = &c;
    const int rowsN = static_cast<int>(rows.size());
    int cols = 0;
    // Each row length is capped at one more than the limit, so it fits an int yet a single
    // overlong row still fails the size check below.
    for (const auto& r : rows)
        cols = std::max(cols, static_cast<int>(std::min<std::size_t>(r.size(), kMaxCells + 1)));
    if (static_cast<std::size_t>(cols) * rows.size() > kMaxCells) {
        result.tooLarge = true;
        return result;
    }
    std::vector<std::vector<bool>> done(rowsN, std::vector<bool>(cols, false));
    // Rows may differ in length; cells past the end of a shorter one read as spaces.
    auto at = [&](int r, int c) -> char { return c < static_cast<int>(rows[r].size()) ? rows[r][c] : ' '; };

    // Slabs and walls reach the lowest floor and the highest ceiling of the grid, so raised
    // floors and lowered ceilings leave no gaps to see through.
    float lowest = 0, highest = 0;
    // The first non-void entry sets both heights instead of being compared with the initial 0;
    // otherwise a grid whose lowest floor is at 2 would get boxes reaching down to 0. Legend
    // entries count here even if no row uses them.
    bool first = true;
    for (const MapGridCell& c : legend) {
        if (c.kind == "void")
            continue;
        lowest = first ? c.floorHeight : std::min(lowest, c.floorHeight);
        highest = first ? c.ceilingHeight : std::max(highest, c.ceilingHeight);
        first = false;
    }
    // With floors at 0 and 1, ceilings at 4 and 3 and a slab of 0.25, the range becomes -0.25 to
    // 4.25. The raised floor's box then spans -0.25 to 1, and the lowered ceiling's box 3 to 4.25.
    lowest -= slabThickness;
    highest += slabThickness;

    GameObject& owner = Object();
    int index = 0;
    for (int r = 0; r < rowsN; ++r) {
        for (int c = 0; c < cols; ++c) {
            if (done[r][c])
                continue;
            char s = at(r, c);
            auto it = bySymbol.find(s);
            if (it == bySymbol.end()) {
                // A space without a legend entry is simply empty. The legend is searched first, so
                // an entry for the space symbol does take effect, even in the padding of short
                // rows.
                if (s != ' ' && result.unknown.size() < kMaxUnknownListed)
                    result.unknown.push_back(std::string(1, s) + " at row " + std::to_string(r) +
                                             ", column " + std::to_string(c));
                else if (s != ' ')
                    ++result.moreUnknown;
                done[r][c] = true;
                continue;
            }
            const MapGridCell& cell = *it->second;
            // Greedy rectangle: extend east, then south while the whole row matches.
            int w = 1;
            // The `done` test matters when a rectangle from a higher row already reaches down
            // here: with rows " A" and "AA", the right column is taken first as a 1 by 2 box,
            // leaving the lower left cell on its own.
            while (c + w < cols && !done[r][c + w] && at(r, c + w) == s)
                ++w;
            int h = 1;
            for (;;) {
                if (r + h >= rowsN)
                    break;
                bool rowOk = true;
                for (int k = 0; k < w && rowOk; ++k)
                    rowOk = !done[r + h][c + k] && at(r + h, c + k) == s;
                if (!rowOk)
                    break;
                ++h;
            }
            for (int dr = 0; dr < h; ++dr)
                for (int dc = 0; dc < w; ++dc)
                    done[r + dr][c + dc] = true;
            if (cell.kind == "void")
                continue;

            float x0 = c * cellSize, x1 = (c + w) * cellSize;
            // Rows run south, towards negative z. With cellSize 2, r = 1, h = 2, c = 3 and w = 4,
            // x spans 6 to 14 and z spans -6 to -2, so the middle is (10, -4) and the extent 8 by
            // 4.
            float z0 = -(r + h) * cellSize, z1 = -r * cellSize;
            Vec3 mid((x0 + x1) * 0.5f, 0, (z0 + z1) * 0.5f);
            Vec3 extent(x1 - x0, 0, z1 - z0);
            auto addBox = [&](const char* what, float y0, float y1, const std::shared_ptr<Texture>& tex,
                              bool walkable) {
                // Only the making of boxes stops at the limit; the scan goes on, so unknown
                // symbols further along are still reported.
                if (result.made >= maxObjects) {
                    result.stoppedShort = true;
                    return;
                }
                ++result.made;
                // One running number serves all kinds of box, giving names such as "Floor 0",
                // "Ceiling 1", "Wall 2".
                GameObject* o = make(std::string(what) + " " + std::to_string(index++), &owner);
                o->SetLayer(owner.Layer());
                auto b = std::make_unique<Brush>();
                b->center = Vec3(mid.x, (y0 + y1) * 0.5f, mid.z);
                b->size = Vec3(extent.x, y1 - y0, extent.z);
                b->texture = tex;
                b->textureScale = textureScale;
                b->walkable = walkable;
                o->AttachComponent(std::move(b), &TypeOf<Brush>());
            };
            if (cell.kind == "wall") {
                addBox("Wall", lowest, highest, cell.wall ? cell.wall : cell.floor, false);
            } else {
                addBox("Floor", lowest, cell.floorHeight, cell.floor, true);
                if (cell.hasCeiling)
                    addBox("Ceiling", cell.ceilingHeight, highest, cell.ceiling ? cell.ceiling : cell.floor,
                           false);
            }
        }
    }
    return result;
}

} // namespace fs
