#include "engine/ui/UISystem.h"

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/ui/AdOverlay.h"
#include "engine/ui/DrawListBuilder.h"
#include "engine/ui/FocusNavigator.h"
#include "engine/ui/PointerRouter.h"
#include "engine/ui/UILayout.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <unordered_map>

namespace fs {

/// What the UI found in the scene this frame.
struct UISystem::Scan
{
    std::vector<Ref<Canvas>> canvases;        ///< active and enabled, in hierarchy order
    std::vector<Ref<Slider>> sliders;         ///< active and enabled
    std::vector<Ref<Selectable>> selectables; ///< all, active or not
    std::vector<Ref<TouchPanel>> panels;      ///< active and enabled
    bool showCursor = false;
    bool cursorLock = false;

    enum class Kind
    {
        Other,
        Selectable,
        Slider,
        Canvas,
        TouchPanel,
        ShowCursor,
        CursorLock
    };
    /// What each component type is to the UI: levels hold thousands of objects that are not UI,
    /// and one lookup per component is much cheaper than a chain of casts.
    std::unordered_map<const TypeInfoBase*, Kind> kinds;
    /// The last types looked up, by address: most lookups end here.
    std::array<std::pair<const TypeInfoBase*, Kind>, 64> recent{};

    Kind KindOf(Component* c)
    {
        const TypeInfoBase* type = &c->Type();
        auto& slot = recent[(reinterpret_cast<std::uintptr_t>(type) >> 4) % recent.size()];
        if (slot.first == type)
            return slot.second;
        auto it = kinds.find(type);
        if (it != kinds.end()) {
            slot = *it;
            return it->second;
        }
        Kind k = dynamic_cast<Slider*>(c)       ? Kind::Slider
                 : dynamic_cast<Selectable*>(c) ? Kind::Selectable
                 : dynamic_cast<Canvas*>(c)     ? Kind::Canvas
                 : dynamic_cast<TouchPanel*>(c) ? Kind::TouchPanel
                 : dynamic_cast<ShowCursor*>(c) ? Kind::ShowCursor
                 : dynamic_cast<CursorLock*>(c) ? Kind::CursorLock
                                                : Kind::Other;
        kinds[type] = k;
        slot = {type, k};
        return k;
    }

    /// The objects holding any UI component when the hierarchy last changed, in hierarchy order.
    std::vector<GameObject*> holders;
    std::uint64_t structure = 0; ///< the scene's structure version they were found at

    void Clear()
    {
        canvases.clear();
        sliders.clear();
        selectables.clear();
        panels.clear();
        showCursor = cursorLock = false;
    }
};

UISystem::UISystem(Engine& engine, UISystemOptions options)
    : engine_(engine), options_(std::move(options)), scan_(std::make_unique<Scan>()),
      layout_(std::make_unique<UILayout>()), pointer_(std::make_unique<PointerRouter>()),
      focus_(std::make_unique<FocusNavigator>()),
      ad_(std::make_unique<AdOverlay>(engine, options_.posterFolder, options_.rewardSeconds)),
      draw_(std::make_unique<DrawListBuilder>())
{}

UISystem::~UISystem() = default;

// ---- settings ----------------------------------------------------------------------------------

void UISystem::SetScreenSize(int width, int height)
{
    screen_ = Vec2(static_cast<float>(std::clamp(width, 1, 16384)),
                   static_cast<float>(std::clamp(height, 1, 16384)));
}

void UISystem::SetUiScale(float scale)
{
    uiScale_ = std::isfinite(scale) ? std::clamp(scale, 0.25f, 4.0f) : 1.0f;
}

void UISystem::SetPointerScale(float scale)
{
    pointerScale_ = std::isfinite(scale) ? std::clamp(scale, 0.25f, 8.0f) : 1.0f;
}

// ---- the frame ---------------------------------------------------------------------------------

void UISystem::Rescan()
{
    Scan& s = *scan_;
    const Scene& scene = engine_.GetScene();
    // Levels hold tens of thousands of objects and a handful of UI ones: the hierarchy is walked
    // only when it changed; otherwise the objects found then are looked at again (whether they
    // and their components are active, enabled or destroyed is read afresh).
    if (s.structure != scene.StructureVersion()) {
        s.structure = scene.StructureVersion();
        s.holders.clear();
        scene.ForEachObject([&s](GameObject& o) {
            for (const auto& c : o.Components())
                if (s.KindOf(c.get()) != Scan::Kind::Other) {
                    s.holders.push_back(&o);
                    break;
                }
        });
    }
    s.Clear();
    for (GameObject* holder : s.holders) {
        GameObject& o = *holder;
        bool active = o.ActiveInHierarchy();
        for (const auto& c : o.Components()) {
            Component* comp = c.get();
            Scan::Kind kind = s.KindOf(comp);
            if (kind == Scan::Kind::Other || comp->IsDestroyed())
                continue;
            if (kind == Scan::Kind::Selectable || kind == Scan::Kind::Slider) {
                auto* sel = static_cast<Selectable*>(comp);
                s.selectables.push_back(Ref<Selectable>(sel));
                if (kind == Scan::Kind::Slider && active && sel->Enabled())
                    s.sliders.push_back(Ref<Slider>(static_cast<Slider*>(sel)));
                continue;
            }
            if (!active || !comp->Enabled())
                continue;
            switch (kind) {
            case Scan::Kind::Canvas:
                s.canvases.push_back(Ref<Canvas>(static_cast<Canvas*>(comp)));
                break;
            case Scan::Kind::TouchPanel:
                s.panels.push_back(Ref<TouchPanel>(static_cast<TouchPanel*>(comp)));
                break;
            case Scan::Kind::ShowCursor:
                s.showCursor = true;
                break;
            case Scan::Kind::CursorLock:
                s.cursorLock = true;
                break;
            default:
                break;
            }
        }
    }
}

void UISystem::ApplyTouchPanels()
{
    const Input& input = engine_.GetInput();
    for (const Ref<TouchPanel>& ref : scan_->panels) {
        TouchPanel* panel = ref.Get();
        if (!panel || !panel->IsActiveAndEnabled())
            continue;
        bool show = input.TouchMode() || panel->showOnDesktop;
        // A copy: activating a child runs game code, which may change the hierarchy.
        std::vector<Ref<GameObject>> children(panel->Object().Children().begin(),
                                              panel->Object().Children().end());
        for (const Ref<GameObject>& c : children)
            if (GameObject* child = c.Get(); child && child->ActiveSelf() != show)
                child->SetActive(show);
    }
}

void UISystem::ApplyCursorPolicy()
{
    // 0: visible and free, 1: hidden and locked. Applied when it changes only, so that the game
    // may still set the cursor itself in between.
    int want = scan_->showCursor ? 0 : scan_->cursorLock ? 1 : 0;
    if (want == cursorPolicy_)
        return;
    cursorPolicy_ = want;
    Input& input = engine_.GetInput();
    input.SetCursorVisible(want == 0);
    input.SetCursorLocked(want == 1);
}

void UISystem::UpdateSliderVisuals()
{
    for (const Ref<Slider>& ref : scan_->sliders) {
        Slider* s = ref.Get();
        if (!s)
            continue;
        float range = s->maxValue - s->minValue;
        float t =
            range > 0 && std::isfinite(range) ? std::clamp((s->value - s->minValue) / range, 0.0f, 1.0f) : 0;
        if (!std::isfinite(t))
            t = 0;
        bool vertical =
            s->direction == SliderDirection::BottomToTop || s->direction == SliderDirection::TopToBottom;
        bool reversed =
            s->direction == SliderDirection::RightToLeft || s->direction == SliderDirection::TopToBottom;
        int axis = vertical ? 1 : 0;
        if (GameObject* fill = s->fillRect.Get())
            if (auto* rt = fill->GetComponent<RectTransform>()) {
                rt->anchorMin = Vec2(0);
                rt->anchorMax = Vec2(1);
                rt->anchorMin[axis] = reversed ? 1 - t : 0;
                rt->anchorMax[axis] = reversed ? 1 : t;
            }
        if (GameObject* handle = s->handleRect.Get())
            if (auto* rt = handle->GetComponent<RectTransform>()) {
                rt->anchorMin = Vec2(0);
                rt->anchorMax = Vec2(1);
                rt->anchorMin[axis] = rt->anchorMax[axis] = reversed ? 1 - t : t;
            }
    }
}

void UISystem::PrepareLayout()
{
    UpdateSliderVisuals();
    layout_->Build(scan_->canvases, screen_, uiScale_, ad_->Root());
}

void UISystem::AfterUpdates(float)
{
    Input& input = engine_.GetInput();
    ad_->Update();
    if (ad_->Showing() && input.GetButtonDown("Cancel"))
        ad_->Close();

    Rescan();
    ApplyTouchPanels();
    ApplyCursorPolicy();
    PrepareLayout();

    // An advertisement coming up takes every press and the focus from what is below it.
    bool modal = layout_->HasModal();
    if (modal && !modalSeen_) {
        pointer_->ReleaseAll(input);
        focus_->SetFocus(ad_->CloseButton());
    }
    modalSeen_ = modal;

    bool mouseUsable = !input.CursorLocked() && !input.TouchMode();
    pointer_->Update(*layout_, input, mouseUsable, pointerScale_, actions_);
    // The mouse and touch move the focus too: to what the pointer comes over or presses.
    Selectable* hovered = pointer_->Hovered();
    if (hovered && (hovered != lastHovered_.Get() || pointer_->PressBegan()))
        focus_->MoveFocus(hovered);
    lastHovered_ = Ref<Selectable>(hovered);
    focus_->Update(*layout_, input, engine_.GetTime().unscaledDeltaTime, actions_);

    RunActions();
    UpdateSelectionStates();
}

void UISystem::RunActions()
{
    // Events run last, once the layout is no longer needed: game code may change anything.
    std::vector<std::function<void()>> actions;
    actions.swap(actions_);
    for (auto& a : actions)
        a();
}

void UISystem::UpdateSelectionStates()
{
    for (const Ref<Selectable>& ref : scan_->selectables) {
        Selectable* s = ref.Get();
        if (!s)
            continue;
        bool focused = focus_->Focused() == s;
        if (!s->interactable)
            s->state = SelectionState::Disabled;
        else if (!s->IsActiveAndEnabled())
            s->state = SelectionState::Normal;
        else if (pointer_->IsPressing(s) || (focused && focus_->Submitting()))
            s->state = SelectionState::Pressed;
        else if (focused || pointer_->Hovered() == s)
            s->state = SelectionState::Highlighted;
        else
            s->state = SelectionState::Normal;
    }
}

void UISystem::Render()
{
    BuildDrawList();
}

void UISystem::OnSceneUnloading(Scene&)
{
    pointer_->ReleaseAll(engine_.GetInput());
    focus_->SetFocus(nullptr);
    modalSeen_ = false; // an advertisement still up takes the focus again in the next scene
}

// ---- drawing -----------------------------------------------------------------------------------

void UISystem::BuildDrawList()
{
    Rescan();
    PrepareLayout();
    // The text module (fontconfig, FreeType) starts only once some label has text to show.
    bool anyText = false;
    for (const UINode& n : layout_->Nodes())
        if (n.text && !n.text->text.empty()) {
            anyText = true;
            break;
        }
    draw_->Build(*layout_, anyText ? GetTextSystem() : text_.get(), engine_.Assets().ContentDir(), quads_,
                 focus_->Focused());
}

std::unique_ptr<TextSystem> UISystem::CreateTextSystem(std::string* error) const
{
    if (options_.font.empty())
        return TextSystem::Create(options_.text, error);
    TextSystemOptions options = options_.text;
    options.defaultFamily.clear();
    std::unique_ptr<TextSystem> text = TextSystem::Create(options, error);
    if (!text)
        return nullptr;
    // Whichever is added first is the labels' default font.
    std::string fileError;
    if (text->AddFontFile(engine_.Assets().ContentDir(), options_.font, &fileError))
        return text;
    Log::Warning("ui: font \"" + options_.font + "\" not loaded, using \"" + options_.text.defaultFamily +
                 "\": " + fileError);
    if (options_.text.defaultFamily.empty()) {
        if (error)
            *error = fileError;
        return nullptr;
    }
    if (!text->AddSystemFont(options_.text.defaultFamily, error))
        return nullptr;
    return text;
}

TextSystem* UISystem::GetTextSystem()
{
    if (!text_ && !textFailed_) {
        std::string error;
        text_ = CreateTextSystem(&error);
        if (!text_) {
            textFailed_ = true;
            Log::Error("ui: labels cannot be drawn: " + error);
        }
    }
    return text_.get();
}

int UISystem::GlyphAtlasPageCount() const
{
    return text_ ? text_->AtlasPageCount() : 0;
}

GlyphAtlasPage UISystem::GlyphAtlasPageView(int page) const
{
    if (!text_ || page < 0 || page >= text_->AtlasPageCount())
        return {};
    return text_->AtlasPage(page);
}

std::optional<AtlasRect> UISystem::TakeGlyphAtlasDirtyRect(int page)
{
    if (!text_ || page < 0 || page >= text_->AtlasPageCount())
        return std::nullopt;
    return text_->TakeAtlasDirtyRect(page);
}

// ---- the last layout, focus ----------------------------------------------------------------

std::optional<UiRect> UISystem::RectOf(const GameObject& object) const
{
    int i = layout_->IndexOf(&object);
    if (i < 0)
        return std::nullopt;
    return layout_->Nodes()[i].rect;
}

float UISystem::CanvasScale(const Canvas& canvas) const
{
    return UILayout::CanvasScale(canvas, screen_, uiScale_);
}

Selectable* UISystem::Focused() const
{
    return focus_->Focused();
}

std::uint64_t UISystem::FocusMoves() const
{
    return focus_->PlayerMoves();
}

void UISystem::SetFocus(Selectable* selectable)
{
    focus_->SetFocus(selectable);
}

// ---- advertisements ----------------------------------------------------------------------------

std::function<void(bool, std::function<void(bool)>)> UISystem::AdPresenter()
{
    return [this](bool rewarded, std::function<void(bool)> close) { ad_->Show(rewarded, std::move(close)); };
}

void UISystem::SetTextLookup(std::function<std::string(const std::string&, const std::string&)> translate)
{
    ad_->translate = std::move(translate);
}

GameObject* UISystem::AdOverlayRoot() const
{
    return ad_->Root();
}

} // namespace fs
