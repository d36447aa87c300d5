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

// Real-time: the menus of a paused game click as any other.
void MenuSounds::Update()
{
    const UISystem* ui = Context().Get<UISystem>();
    Selectable* focused = ui ? ui->Focused() : nullptr;
    const bool ours = focused && focused->Object().IsDescendantOf(&Object());
    // The focus a screen takes as it opens is no move of the player's: silent.
    if (ours && started_ && focused != focused_.Get())
        Play(focusSound);
    started_ = true;
    focused_ = Ref<Selectable>(ours ? focused : nullptr);
    const bool pressing = ours && focused->state == SelectionState::Pressed;
    if (pressing && !pressing_)
        Play(pressSound);
    pressing_ = pressing;
}
