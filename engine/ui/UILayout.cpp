/*
 * Turns the active canvases into one flat list of nodes, each with a pixel rectangle and clip, and
 * answers pointer queries from it. Build fills nodes_ parent before child and canvas after canvas,
 * so a node's index is both its drawing order and its depth on screen. HitTest reads that list
 * backwards, and Receiver climbs it by parent index. Rectangles are computed with y up in nested
 * frames and turned to y down as each node is stored. The nodes hold raw pointers, so a layout is
 * good only while its objects and components live.
 */
#include "engine/ui/UILayout.h"

#include "engine/core/GameObject.h"

#include <algorithm>
#include <cmath>

namespace fs {

namespace {

// Works per axis: a NaN or infinite x takes the fallback's x while a finite y is kept.
Vec2 Safe(Vec2 v, Vec2 fallback = Vec2(0))
{
    return Vec2(std::isfinite(v.x) ? v.x : fallback.x, std::isfinite(v.y) ? v.y : fallback.y);
}

/// Where one object's layout stands: its rectangle in its own units and how its units map to
/// pixels (y up, origin at the screen's bottom-left).
struct Frame
{
    // The corners are measured from origin, so a local point lands at origin + unit * point in
    // pixels.
    Vec2 min{0}, max{0};
    Vec2 origin{0};
    Vec2 unit{1};
};

std::optional<UiRect> Intersect(const std::optional<UiRect>& a, const UiRect& b)
{
    if (!a)
        return b;
    float x0 = std::max(a->x, b.x), y0 = std::max(a->y, b.y);
    float x1 = std::min(a->x + a->width, b.x + b.width), y1 = std::min(a->y + a->height, b.y + b.height);
    // Rectangles that don't overlap give zero width or height, which Contains never matches. That
    // differs from no clip at all, which hides nothing.
    return UiRect{x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
}

} // namespace

// The answer depends only on the component's dynamic type, so the cache stays valid from one Build
// to the next. Derived types such as a slider go through the cast chain once and share their
// base's kind.
UILayout::Kind UILayout::KindOf(const Component& c)
{
    const TypeInfoBase* type = &c.Type();
    auto it = kinds_.find(type);
    if (it != kinds_.end())
        return it->second;
    const Component* p = &c;
    Kind k = dynamic_cast<const RectTransform*>(p)   ? Kind::RectTransform
             : dynamic_cast<const Image*>(p)         ? Kind::Image
             : dynamic_cast<const Text*>(p)          ? Kind::Text
             : dynamic_cast<const Selectable*>(p)    ? Kind::Selectable
             : dynamic_cast<const TouchStick*>(p)    ? Kind::Control
             : dynamic_cast<const TouchLookArea*>(p) ? Kind::Control
             : dynamic_cast<const TouchButton*>(p)   ? Kind::Control
             : dynamic_cast<const RectClip*>(p)      ? Kind::RectClip
             : dynamic_cast<const Canvas*>(p)        ? Kind::Canvas
                                                     : Kind::Other;
    kinds_[type] = k;
    return k;
}

// Enabled() isn't asked here: a disabled RectTransform still places its object.
RectTransform* UILayout::RectOf(const GameObject& o)
{
    for (const auto& c : o.Components())
        if (!c->IsDestroyed() && KindOf(*c) == Kind::RectTransform)
            return static_cast<RectTransform*>(c.get());
    return nullptr;
}

bool UILayout::ReadComponents(UINode& node)
{
    bool clips = false;
    for (const auto& c : node.object->Components()) {
        Component* comp = c.get();
        if (comp->IsDestroyed())
            continue;
        switch (KindOf(*comp)) {
        case Kind::Image:
            if (!node.image)
                node.image = static_cast<Image*>(comp);
            break;
        case Kind::Text:
            if (!node.text && comp->Enabled())
                node.text = static_cast<Text*>(comp);
            break;
        case Kind::Selectable:
            if (!node.selectable && comp->Enabled())
                node.selectable = static_cast<Selectable*>(comp);
            break;
        case Kind::Control:
            if (!node.control && comp->Enabled())
                node.control = comp;
            break;
        case Kind::RectClip:
            clips = clips || comp->Enabled();
            break;
        default:
            break;
        }
    }
    // An Image decides alone, which is why a disabled one is recorded too: a button whose Image is
    // disabled or has raycastTarget off doesn't catch the pointer itself.
    node.catchesPointer =
        node.image ? node.image->Enabled() && node.image->raycastTarget : node.selectable || node.control;
    return clips;
}

// A canvas nested under an enabled one is laid out as an ordinary node of the outer tree; starting
// it as a root as well would add its objects twice.
bool UILayout::HasCanvasAbove(const GameObject& o)
{
    for (const GameObject* p = o.Parent(); p; p = p->Parent())
        for (const auto& c : p->Components())
            if (!c->IsDestroyed() && c->Enabled() && KindOf(*c) == Kind::Canvas)
                return true;
    return false;
}

float UILayout::CanvasScale(const Canvas& canvas, Vec2 screen, float uiScale)
{
    Vec2 reference = canvas.referenceResolution;
    if (!std::isfinite(reference.x) || !std::isfinite(reference.y) || reference.x <= 0 || reference.y <= 0)
        reference = Vec2(1280, 720);
    float match =
        std::isfinite(canvas.matchWidthOrHeight) ? std::clamp(canvas.matchWidthOrHeight, 0.0f, 1.0f) : 0.5f;
    // A blend of the logarithms, so that a screen twice as wide and half as high keeps the
    // scale at 1 with match 0.5.
    float logWidth = std::log2(screen.x / reference.x);
    float logHeight = std::log2(screen.y / reference.y);
    // With a 1280 x 720 reference, a 2560 x 720 screen and match 0.5, the logarithms are 1 and 0,
    // so the scale is 2^0.5, about 1.41, times uiScale.
    float scale = std::exp2(logWidth + (logHeight - logWidth) * match) * uiScale;
    return std::isfinite(scale) && scale > 0 ? scale : 1.0f;
}

void UILayout::Build(const std::vector<Ref<Canvas>>& canvases, Vec2 screen, float uiScale,
                     const GameObject* modalRoot)
{
    nodes_.clear();
    canvases_.clear();
    index_.clear();
    modal_ = false;

    for (const Ref<Canvas>& ref : canvases) {
        Canvas* c = ref.Get();
        if (!c || !c->IsActiveAndEnabled() || HasCanvasAbove(c->Object()))
            continue;
        UICanvasEntry entry;
        entry.canvas = c;
        entry.scale = CanvasScale(*c, screen, uiScale);
        entry.modal = modalRoot && (&c->Object() == modalRoot || c->Object().IsDescendantOf(modalRoot));
        canvases_.push_back(entry);
    }
    // Modal canvases go last whatever their sortOrder; the stable sort keeps hierarchy order among
    // equals.
    std::stable_sort(canvases_.begin(), canvases_.end(), [](const UICanvasEntry& a, const UICanvasEntry& b) {
        if (a.modal != b.modal)
            return !a.modal;
        return a.canvas->sortOrder < b.canvas->sortOrder;
    });

    struct Pending
    {
        GameObject* object;
        int parent;
        Frame frame;
        std::optional<UiRect> clip;
    };
    std::vector<Pending> stack;
    for (std::size_t ci = 0; ci < canvases_.size(); ++ci) {
        const UICanvasEntry& entry = canvases_[ci];
        modal_ = modal_ || entry.modal;
        Frame root;
        root.unit = Vec2(entry.scale);
        // Dividing by the scale makes the root cover the whole screen: 1280 x 720 pixels at scale
        // 2 are 640 x 360 units. The canvas object's own RectTransform is not consulted.
        root.max = screen / entry.scale;
        stack.push_back({&entry.canvas->Object(), -1, root, std::nullopt});

        // Depth first with a stack of our own: hierarchies from level files may be deep.
        while (!stack.empty()) {
            // Copied, because pop_back and the later pushes would invalidate a reference into the
            // stack.
            Pending p = stack.back();
            stack.pop_back();
            GameObject& o = *p.object;

            UINode node;
            node.object = &o;
            node.parent = p.parent;
            node.canvas = static_cast<int>(ci);
            Vec2 lo = p.frame.origin + p.frame.unit * p.frame.min;
            Vec2 hi = p.frame.origin + p.frame.unit * p.frame.max;
            // The top edge comes from the upper y: on a 720 pixel high screen, y from 100 to 150
            // becomes top 570, height 50.
            node.rect = UiRect{lo.x, screen.y - hi.y, hi.x - lo.x, hi.y - lo.y};
            if (!std::isfinite(node.rect.x) || !std::isfinite(node.rect.y) ||
                !std::isfinite(node.rect.width) || !std::isfinite(node.rect.height))
                node.rect = UiRect{};
            node.unitScale = p.frame.unit;
            node.clip = p.clip;
            bool clips = ReadComponents(node);
            int self = static_cast<int>(nodes_.size());
            nodes_.push_back(node);
            index_[&o] = self;

            std::optional<UiRect> childClip = p.clip;
            // The clip starts with the children; the clipping object itself keeps only the clip
            // from above.
            if (clips)
                childClip = Intersect(p.clip, node.rect);

            const auto& children = o.Children();
            // Pushed in reverse so the first child is popped first, with its whole subtree, and
            // later siblings end up on top.
            for (auto it = children.rbegin(); it != children.rend(); ++it) {
                GameObject* child = *it;
                if (!child->ActiveInHierarchy())
                    continue;
                // A child without a RectTransform keeps its parent's frame unchanged; its local
                // position and scale are ignored.
                Frame f = p.frame;
                if (RectTransform* rt = RectOf(*child)) {
                    Vec2 span = p.frame.max - p.frame.min;
                    Vec2 a = p.frame.min + Safe(rt->anchorMin) * span;
                    Vec2 b = p.frame.min + Safe(rt->anchorMax) * span;
                    Vec2 pivot = Safe(rt->pivot, Vec2(0.5f));
                    // sizeDelta is added to the anchored span: anchors 0 and 1 in a parent 400
                    // wide with sizeDelta -20 give 380. Equal anchors leave sizeDelta as the size,
                    // and negative results stop at 0.
                    Vec2 size = glm::max(b - a + Safe(rt->sizeDelta), Vec2(0));
                    Vec3 local = child->LocalPosition();
                    Vec3 scale = child->LocalScale();
                    // The pivot is taken within the anchored span, then shifted by the local
                    // position. In the 380 wide example, pivot 0.5 and no shift put it at 200, and
                    // the child runs from -190 to 190 around it, 10 to 390 in the parent.
                    Vec2 pivotPoint = a + (b - a) * pivot + Safe(Vec2(local.x, local.y));
                    f.origin = p.frame.origin + p.frame.unit * pivotPoint;
                    // The absolute value keeps a mirrored object's rectangle from getting a
                    // negative width or height.
                    f.unit = p.frame.unit * glm::abs(Safe(Vec2(scale.x, scale.y), Vec2(1)));
                    f.min = -pivot * size;
                    f.max = (Vec2(1) - pivot) * size;
                }
                stack.push_back({child, self, f, childClip});
            }
        }
    }
}

int UILayout::IndexOf(const GameObject* object) const
{
    auto it = index_.find(object);
    return it == index_.end() ? -1 : it->second;
}

bool UILayout::Inside(int node, Vec2 pixel) const
{
    if (node < 0 || node >= static_cast<int>(nodes_.size()))
        return false;
    const UINode& n = nodes_[node];
    return n.rect.Contains(pixel) && (!n.clip || n.clip->Contains(pixel));
}

int UILayout::HitTest(Vec2 pixel) const
{
    for (int i = static_cast<int>(nodes_.size()) - 1; i >= 0; --i)
        if (nodes_[i].catchesPointer && Inside(i, pixel))
            return i;
    return -1;
}

// On one node a Selectable wins over a touch control. The interactable flag isn't checked, so a
// Selectable that is switched off that way is still returned.
Component* UILayout::Receiver(int node) const
{
    for (int i = node; i >= 0 && i < static_cast<int>(nodes_.size()); i = nodes_[i].parent) {
        if (nodes_[i].selectable)
            return nodes_[i].selectable;
        if (nodes_[i].control)
            return nodes_[i].control;
    }
    return nullptr;
}

} // namespace fs
