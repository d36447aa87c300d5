/*
 * Finds the moments to play a sound by comparing the UI's focus and press state with what the
 * previous Update stored. Start must have found the AudioSource first, since Play does nothing
 * without one.
 */
#include "game/ui/MenuSounds.h"

#include "engine/audio/AudioSource.h"
#include "engine/core/Engine.h"
#include "engine/ui/UI.h"
#include "engine/ui/UISystem.h"

using namespace fs;

void MenuSounds::Describe(TypeInfo<MenuSounds>& t)
{
    t.Field("focusSound", &MenuSounds::focusSound)
        .Field("pressSound", &MenuSounds::pressSound)
        .Validate([](const MenuSounds& m, ValidateContext& ctx) {
            if (!m.Object().GetComponent<AudioSource>())
                ctx.Error("MenuSounds", "the sounds need an AudioSource on the object");
        });
}

void MenuSounds::Start()
{
    source_ = GetComponent<AudioSource>();
}

void MenuSounds::Play(const std::shared_ptr<AudioClip>& clip)
{
    if (AudioSource* s = source_.Get(); s && clip)
        s->PlayOneShot(clip);
}

// Real-time: the menus of a paused game click as any other. Only the player's own moves tick: the
// focus a screen takes as it opens is silent.
void MenuSounds::Update()
{
    const UISystem* ui = Context().Get<UISystem>();
    Selectable* focused = ui ? ui->Focused() : nullptr;
    const bool ours = focused && focused->Object().IsDescendantOf(&Object());
    const std::uint64_t moves = ui ? ui->FocusMoves() : 0;
    // All must hold: the player moved the focus, it landed on a different control of this menu,
    // and an earlier Update has set the values compared with.
    if (ours && started_ && moves != moves_ && focused != focused_.Get())
        Play(focusSound);
    started_ = true;
    moves_ = moves;
    // Focus outside this menu is stored as none, so returning to the same control ticks again.
    focused_ = Ref<Selectable>(ours ? focused : nullptr);
    const bool pressing = ours && focused->state == SelectionState::Pressed;
    // Sounds only on the change to pressed, so holding a control down clicks once.
    if (pressing && !pressing_)
        Play(pressSound);
    pressing_ = pressing;
}
