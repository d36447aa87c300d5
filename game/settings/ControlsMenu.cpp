/*
 * Runs the page as a small two-state machine. Listen starts a wait with a filter for the chosen
 * device, Update polls the input until a control arrives or time runs out, and Heard ends the
 * wait. Heard edits a copy of the bindings through BindControl and hands it to Store, which
 * applies and writes it; the outcome goes to the message line through Say. Separately, Update lets
 * the wheel and the focused row change `scroll`, which ApplyScroll then limits and turns into the
 * list's position.
 */
#include "game/settings/ControlsMenu.h"

#include "engine/core/BindingsFile.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Storage.h"
#include "engine/ui/UI.h"
#include "engine/ui/UISystem.h"
#include "game/settings/StringLocalization.h"

#include <algorithm>
#include <cmath>

using namespace fs;

void ControlsMenu::Describe(TypeInfo<ControlsMenu>& t)
{
    t.Field("message", &ControlsMenu::message)
        .Field("list", &ControlsMenu::list)
        .Field("viewport", &ControlsMenu::viewport)
        .Field("wheelStep", &ControlsMenu::wheelStep)
        .Field("listenSeconds", &ControlsMenu::listenSeconds)
        .Field("scroll", &ControlsMenu::scroll)
        .Operation("ResetToDefaults", &ControlsMenu::ResetToDefaults);
}

namespace {

// Replaces each "{i}" by args[i]: "Weapon {0}" with {"3"} gives "Weapon 3". The search resumes
// behind the inserted text, so an argument containing its own mark cannot loop forever. Marks
// without an argument stay as they are.
std::string Fill(std::string text, const std::vector<std::string>& args)
{
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string mark = "{" + std::to_string(i) + "}";
        for (auto at = text.find(mark); at != std::string::npos; at = text.find(mark, at + args[i].size()))
            text.replace(at, mark.size(), args[i]);
    }
    return text;
}

// An object without a RectTransform counts as having no height.
float Height(const GameObject& o)
{
    const RectTransform* r = o.GetComponent<RectTransform>();
    return r ? r->sizeDelta.y : 0;
}

} // namespace

void ControlsMenu::Start()
{
    if (GameObject* l = list.Get()) {
        // Remembers where the list sits unscrolled. ApplyScroll adds `scroll` to this base and
        // does nothing until placed_ is set, so it cannot move the list from a base that was never
        // read.
        listTop_ = l->LocalPosition().y;
        placed_ = true;
    }
    ApplyScroll();
}

void ControlsMenu::OnDisable()
{
    // Leaving the page gives up waiting: the next key is the game's again.
    if (listening_)
        Context().GetInput().StopListening();
    listening_ = false;
    // Clears the prompt as well, so that it does not still ask for a key when the page is shown
    // again.
    Say("");
}

void ControlsMenu::Update()
{
    Input& input = Context().GetInput();
    if (listening_) {
        // Asked before the timeout, so a control that arrives in the frame where time runs out is
        // still bound.
        if (std::optional<Key> k = input.TakeHeard()) {
            Heard(*k);
        } else if (!input.Listening()) {
            // The input stopped listening without delivering a control, so the page drops its own
            // flag and leaves the message alone.
            listening_ = false;
        } else if (Context().GetTime().realtimeSinceStartup - listenedAt_ >= listenSeconds) {
            input.StopListening();
            // Running out of time takes the same path as Escape: nothing is bound and the page
            // says so.
            Heard(Key::Escape);
        }
    } else if (float wheel = input.GetAxis("Mouse ScrollWheel"); wheel != 0) {
        // Only the wheel's direction counts: one step per frame with movement, up towards the top
        // row. While the page waits for a control the wheel does not scroll.
        scroll -= (wheel > 0 ? 1.0f : -1.0f) * wheelStep;
    }
    // Focus goes first, so that its change to `scroll` is limited and shown in the same frame.
    FollowFocus();
    ApplyScroll();
}

void ControlsMenu::Listen(const std::string& action, ControlDevice device)
{
    // Only listed actions can be rebound; for another id no wait begins and the message stays.
    if (!FindControlAction(action))
        return;
    listening_ = true;
    listenedAt_ = Context().GetTime().realtimeSinceStartup;
    listeningAction_ = action;
    listeningDevice_ = device;
    // Escape cancels from either column, so it is never bound.
    if (device == ControlDevice::Gamepad) {
        Context().GetInput().Listen([](Key k) { return k == Key::Escape || IsGamepadControl(k); });
        Say(Fill(Caption("controls.listen_gamepad", "Press a gamepad button for {0} (Escape cancels)"),
                 {ActionName(action)}));
    } else {
        Context().GetInput().Listen([](Key k) { return !IsGamepadControl(k); });
        Say(Fill(Caption("controls.listen_keyboard", "Press a key or mouse button for {0} (Escape cancels)"),
                 {ActionName(action)}));
    }
}

bool ControlsMenu::ListeningFor(const std::string& action, ControlDevice device) const
{
    return listening_ && listeningAction_ == action && listeningDevice_ == device;
}

// Ends the wait, whatever the key. The flag is cleared before the early returns, so that
// cancelling or a failed save cannot leave the page waiting.
void ControlsMenu::Heard(Key key)
{
    listening_ = false;
    if (key == Key::Escape) {
        Say(Caption("controls.cancelled", "Nothing changed."));
        return;
    }
    // A copy is edited, so the live bindings change in one go when Store sets them.
    InputBindings bindings = Context().GetInput().Bindings();
    std::optional<ControlClash> clash = BindControl(bindings, listeningAction_, key);
    // Store has already put its "could not be saved" line on the page; going on would overwrite
    // it.
    if (!Store(bindings))
        return;
    // Captions pick by number: {0} the action, {1} the control, {2} the action that lost it, which
    // is empty without a clash.
    const std::vector<std::string> args = {ActionName(listeningAction_), ControlName(key),
                                           clash ? ActionName(clash->action) : ""};
    if (!clash)
        Say(Fill(Caption("controls.bound", "{0}: {1}"), args));
    else if (clash->unbound)
        Say(Fill(Caption("controls.clash", "{1} was taken from {2}, which is now unbound."), args));
    else
        Say(Fill(Caption("controls.clash_kept", "{1} was taken from {2}."), args));
}

void ControlsMenu::ResetToDefaults()
{
    // Stops the wait first; otherwise the next key would still be bound on top of the restored
    // defaults.
    if (listening_)
        Context().GetInput().StopListening();
    listening_ = false;
    if (Store(Context().GetInput().DefaultBindings()))
        Say(Caption("controls.reset_done", "All controls are back to their defaults."));
}

// Applies the bindings before trying to write them, so they work in this run even when the write
// fails. False means that the failure is already logged and shown, and the caller should not put
// another message over it.
bool ControlsMenu::Store(const InputBindings& bindings)
{
    Context().GetInput().SetBindings(bindings);
    // Stands as the reason when there is no data folder, because Write is then not called and
    // cannot fill it in.
    std::string error = "no data folder";
    if (!Storage::DataDir().empty() && BindingsFile::Write(Storage::DataPath(kFileName), bindings, &error))
        return true;
    Log::Warning("input: cannot write " + Storage::DataPath(kFileName) + ": " + error +
                 "; the new bindings last until the game closes");
    Say(Caption("controls.not_saved", "The controls could not be saved: they last until the game closes."));
    return false;
}

void ControlsMenu::Say(const std::string& text)
{
    if (Text* t = message.Get())
        t->text = text;
}

std::string ControlsMenu::Caption(const std::string& key, const std::string& english) const
{
    return TranslatedCaption(Context(), key, english);
}

std::string ControlsMenu::ActionName(const std::string& action) const
{
    const ControlAction* a = FindControlAction(action);
    if (!a)
        return action;
    // The argument is passed for every caption but shows only where the text has a {0}, as the
    // weapon slots do.
    return Fill(Caption(a->captionKey, a->english), {a->captionArg});
}

std::string ControlsMenu::ControlName(Key key) const
{
    const ControlLabel label = ControlDisplayName(key);
    return label.translationKey.empty() ? label.text : Caption(label.translationKey, label.text);
}

void ControlsMenu::FollowFocus()
{
    const UISystem* ui = Context().Get<UISystem>();
    Selectable* focused = ui ? ui->Focused() : nullptr;
    // Acts only when the focus changes. Otherwise the list would jump back to the focused row each
    // frame and the wheel could not scroll away from it.
    if (focused == followed_.Get())
        return;
    followed_ = Ref<Selectable>(focused);
    GameObject* l = list.Get();
    GameObject* v = viewport.Get();
    if (!focused || !l || !v)
        return;
    GameObject* row = &focused->Object();
    // Climbs from the focused control to the list's direct child that holds it, since only that
    // row's position is relative to the list. A control outside the list ends at null and scrolls
    // nothing.
    while (row && row->Parent() != l)
        row = row->Parent();
    if (!row)
        return;
    // Where the row lies in the viewport (centres at the origins, canvas units, y up).
    const float half = Height(*v) / 2;
    const float centre = listTop_ + scroll + row->LocalPosition().y;
    // A few units more than the row, so the focus frame around it shows whole.
    const float kMargin = 6;
    const float top = centre + Height(*row) / 2 + kMargin;
    const float bottom = centre - Height(*row) / 2 - kMargin;
    // Scrolls just far enough to bring the crossed edge back. With a viewport 400 high (half =
    // 200), listTop_ and scroll 0, and a row 40 high at y -250, bottom is -250 - 20 - 6 = -276, so
    // scroll grows by 76 and the edge lands on -200.
    if (top > half)
        scroll -= top - half;
    else if (bottom < -half)
        scroll += -half - bottom;
}

void ControlsMenu::ApplyScroll()
{
    GameObject* l = list.Get();
    GameObject* v = viewport.Get();
    if (!l || !v || !placed_)
        return;
    // A list 700 high in a viewport of 400 scrolls by at most 300. A list shorter than the
    // viewport would give a negative limit, which std::clamp does not allow as an upper bound
    // below 0.
    const float most = std::max(0.0f, Height(*l) - Height(*v));
    // A NaN would pass through the clamp and end up in the position, so a value that is not finite
    // returns to the top.
    scroll = std::isfinite(scroll) ? std::clamp(scroll, 0.0f, most) : 0.0f;
    Vec3 p = l->LocalPosition();
    // Leaves the transform untouched while nothing has moved, as this runs every frame.
    if (p.y != listTop_ + scroll) {
        p.y = listTop_ + scroll;
        l->SetLocalPosition(p);
    }
}
