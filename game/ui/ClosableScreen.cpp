#include "game/ui/ClosableScreen.h"

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/ui/UI.h"
#include "engine/ui/UISystem.h"

using namespace fs;

void ClosableScreen::Describe(TypeInfo<ClosableScreen>& t)
{
    t.Field("returnFocusTo", &ClosableScreen::returnFocusTo);
}

void ClosableScreen::OnEnable()
{
    openedFrame_ = Context().GetTime().frameCount;
}

namespace {
// Escape closes a screen whatever "Cancel" is bound to, so no binding traps a player in a menu.
bool Cancelled(const Input& input)
{
    return input.GetKeyDown(Key::Escape) || input.GetButtonDown("Cancel");
}

template <class F> bool AnyBelow(const GameObject& object, const F& test)
{
    for (const GameObject* child : object.Children()) {
        for (const ClosableScreen* screen : child->GetComponents<ClosableScreen>())
            if (test(*screen, *child))
                return true;
        if (AnyBelow(*child, test))
            return true;
    }
    return false;
}
} // namespace

bool ClosableScreen::InnerScreenOpen() const
{
    const std::uint64_t frame = Context().GetTime().frameCount;
    return AnyBelow(Object(), [frame](const ClosableScreen& inner, const GameObject& holder) {
        return holder.ActiveInHierarchy() || inner.closedFrame_ == frame;
    });
}

void ClosableScreen::Update()
{
    // One press closes one screen: the innermost open one, whichever Update runs first.
    if (Context().GetTime().frameCount == openedFrame_ || !Cancelled(Context().GetInput()) ||
        InnerScreenOpen())
        return;
    Object().SetActive(false);
}

// Hidden with its holder, it stays closed when the holder shows again. (Closing an object whose
// parent is already inactive only clears its own flag.)
void ClosableScreen::OnDisable()
{
    closedFrame_ = Context().GetTime().frameCount;
    Object().SetActive(false);
    GameObject* opener = returnFocusTo.Get();
    UISystem* ui = Context().Get<UISystem>();
    if (opener && ui)
        if (auto* button = opener->GetComponent<Selectable>())
            ui->SetFocus(button);
}
