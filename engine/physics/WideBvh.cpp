/*
 * Turns a binary bounding volume tree into one whose nodes hold up to four child boxes side by
 * side, and keeps its boxes, area sums and layer bits current. Build also derives the tables from
 * item to node and from node to parent, which partial refits climb. Parents are stored before
 * their children, so work that flows upwards runs from the highest index down. Callers use input
 * indices for items, and order translates leaf ranges into them. Layer bits stay empty after a
 * build until SetItemLayers runs.
 */
#include "engine/physics/WideBvh.h"

#include <algorithm>

namespace fs::physics {

namespace {

void SetLane(WideNode& n, int i, const Aabb& b)
{
    n.minX[i] = b.min.x;
    n.minY[i] = b.min.y;
    n.minZ[i] = b.min.z;
    n.maxX[i] = b.max.x;
    n.maxY[i] = b.max.y;
    n.maxZ[i] = b.max.z;
}

Aabb LaneBox(const WideNode& n, int i)
{
    return {{n.minX[i], n.minY[i], n.minZ[i]}, {n.maxX[i], n.maxY[i], n.maxZ[i]}};
}

Aabb NodeBox(const BvhNode& n)
{
    return {n.min, n.max};
}

} // namespace

void WideBvh::Build(std::span<const Aabb> bounds, int maxLeafSize)
{
    Clear();
    if (bounds.empty())
        return;
    Bvh bvh = BuildBvh(bounds, maxLeafSize);
    order = std::move(bvh.order);
    // A binary tree of n nodes has (n - 1) / 2 interior ones, and each wide node comes from one of
    // them: 7 nodes give at most 3.
    nodes.reserve(bvh.nodes.size() / 2 + 1);
    if (bvh.nodes[0].count > 0) {
        // A single leaf: a root with one lane.
        WideNode root{};
        SetLane(root, 0, NodeBox(bvh.nodes[0]));
        root.child[0] = bvh.nodes[0].first;
        root.count[0] = std::uint8_t(bvh.nodes[0].count);
        root.lanes = 1;
        nodes.push_back(root);
    } else {
        Collapse(bvh, 0);
    }
    // The root keeps kNoNode as its parent, which ends the climb in RefitItems.
    parent.assign(nodes.size(), kNoNode);
    itemNode.assign(bounds.size(), kNoNode);
    nodeArea.assign(nodes.size(), 0);
    dirtyMark.assign(nodes.size(), 0);
    builtArea = 0;
    for (std::uint32_t i = 0; i < nodes.size(); ++i) {
        const WideNode& n = nodes[i];
        for (int lane = 0; lane < n.lanes; ++lane) {
            nodeArea[i] += LaneBox(n, lane).HalfArea();
            if (n.count[lane] > 0) {
                for (std::uint32_t k = 0; k < n.count[lane]; ++k)
                    itemNode[order[n.child[lane] + k]] = i;
            } else {
                parent[n.child[lane]] = i;
            }
        }
        builtArea += nodeArea[i];
    }
    // Refits change area, while builtArea keeps the value from the build.
    area = builtArea;
}

// Makes one wide node from an interior binary node, then recurses into the interior children that
// remain, and returns the new node's index. Binary siblings lie next to each other, so the first
// child's index is enough to find both.
std::uint32_t WideBvh::Collapse(const Bvh& bvh, std::uint32_t binary)
{
    // Up to four children: open the largest interior child until there are four.
    std::uint32_t kids[4] = {bvh.nodes[binary].first, bvh.nodes[binary].first + 1, 0, 0};
    int count = 2;
    while (count < 4) {
        int open = -1;
        float openArea = -1;
        for (int i = 0; i < count; ++i) {
            const BvhNode& k = bvh.nodes[kids[i]];
            float area = NodeBox(k).HalfArea();
            // Only interior nodes, with a count of 0, can be opened. With an interior child of
            // area 10 and a leaf of area 30, the interior one is opened.
            if (k.count == 0 && area > openArea) {
                open = i;
                openArea = area;
            }
        }
        if (open < 0)
            break;
        std::uint32_t first = bvh.nodes[kids[open]].first;
        kids[open] = first;
        kids[count++] = first + 1;
    }

    auto index = std::uint32_t(nodes.size());
    // Pushed before the recursion, which gives the parent a lower index than its children. The
    // recursion appends to nodes too, so the node is reached by index rather than through a held
    // reference.
    nodes.push_back(WideNode{});
    nodes[index].lanes = std::uint8_t(count);
    for (int i = 0; i < count; ++i) {
        const BvhNode& k = bvh.nodes[kids[i]];
        SetLane(nodes[index], i, NodeBox(k));
        if (k.count > 0) {
            nodes[index].child[i] = k.first;
            nodes[index].count[i] = std::uint8_t(k.count);
        } else {
            std::uint32_t child = Collapse(bvh, kids[i]);
            nodes[index].child[i] = child;
            nodes[index].count[i] = 0;
        }
    }
    return index;
}

// Refits the lanes of one node and returns the sum of their half areas. An interior lane is read
// from the child's own lanes, so the child must be fitted first.
float WideBvh::RefitNode(std::uint32_t node, std::span<const Aabb> bounds)
{
    WideNode& n = nodes[node];
    float sum = 0;
    for (int lane = 0; lane < n.lanes; ++lane) {
        Aabb box;
        if (n.count[lane] > 0) {
            for (std::uint32_t k = 0; k < n.count[lane]; ++k)
                box.Grow(bounds[order[n.child[lane] + k]]);
        } else {
            const WideNode& c = nodes[n.child[lane]];
            for (int j = 0; j < c.lanes; ++j)
                box.Grow(LaneBox(c, j));
        }
        SetLane(n, lane, box);
        sum += box.HalfArea();
    }
    return sum;
}

float WideBvh::Refit(std::span<const Aabb> bounds)
{
    // Children come after their parents: fit from the last node back.
    area = 0;
    for (std::size_t i = nodes.size(); i-- > 0;) {
        nodeArea[i] = RefitNode(std::uint32_t(i), bounds);
        area += nodeArea[i];
    }
    return area;
}

float WideBvh::RefitItems(std::span<const Aabb> bounds, std::span<const std::uint32_t> items)
{
    // Past a few items in eight, the whole tree is as quick.
    if (items.size() * 8 > itemNode.size())
        return Refit(bounds);
    dirtyNodes.clear();
    for (std::uint32_t item : items) {
        // The climb stops at a marked node because its ancestors were marked along with it, so no
        // node is listed twice.
        for (std::uint32_t node = itemNode[item]; node != kNoNode && !dirtyMark[node]; node = parent[node]) {
            dirtyMark[node] = 1;
            dirtyNodes.push_back(node);
        }
    }
    // Descending order puts children ahead of their parents, as RefitNode needs.
    std::sort(dirtyNodes.begin(), dirtyNodes.end(), std::greater<>());
    for (std::uint32_t node : dirtyNodes) {
        const float fitted = RefitNode(node, bounds);
        // Only the difference goes into the total: a node growing from 12 to 15 adds 3. The mark
        // is reset below for the next call.
        area += fitted - nodeArea[node];
        nodeArea[node] = fitted;
        dirtyMark[node] = 0;
    }
    return area;
}

void WideBvh::SetItemLayers(std::span<const std::uint32_t> itemBits)
{
    laneLayers.assign(nodes.size(), {0, 0, 0, 0});
    // Children come after their parents: sum up from the last node back.
    for (std::size_t i = nodes.size(); i-- > 0;) {
        const WideNode& n = nodes[i];
        for (int lane = 0; lane < n.lanes; ++lane) {
            std::uint32_t bits = 0;
            if (n.count[lane] > 0) {
                for (std::uint32_t k = 0; k < n.count[lane]; ++k)
                    bits |= itemBits[order[n.child[lane] + k]];
            } else {
                // Reads all four entries, since unused lanes hold 0 and add nothing.
                for (std::uint32_t b : laneLayers[n.child[lane]])
                    bits |= b;
            }
            laneLayers[i][lane] = bits;
        }
    }
}

void WideBvh::Clear()
{
    nodes.clear();
    order.clear();
    laneLayers.clear();
    parent.clear();
    itemNode.clear();
    nodeArea.clear();
    dirtyMark.clear();
    builtArea = 0;
    area = 0;
}

} // namespace fs::physics
