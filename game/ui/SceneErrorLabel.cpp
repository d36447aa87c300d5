/*
 * Mirrors the engine's last scene-load error into a text label on every frame tick, below a
 * translated or English caption, and blanks the label while that error is empty.
 */
#include "game/ui/SceneErrorLabel.h"

#include "engine/core/Engine.h"
#include "engine/ui/UI.h"
#include "game/settings/StringLocalization.h"

using namespace fs;

void SceneErrorLabel::Describe(TypeInfo<SceneErrorLabel>& t)
{
    t.Field("label", &SceneErrorLabel::label).Field("localization", &SceneErrorLabel::localization);
}

void SceneErrorLabel::Start()
{
    // A label assigned beforehand wins; the component's own object is only the fallback.
    if (!label)
        label = Object().GetComponent<Text>();
}

void SceneErrorLabel::Update()
{
    Text* t = label.Get();
    // Without a Text there is nowhere to write, so the tick does nothing.
    if (!t)
        return;
    const std::string& error = Context().LastSceneError();
    if (error.empty()) {
        t->text.clear();
        return;
    }
    std::string caption = "The level could not be opened:";
    if (localization) {
        if (localization->_manager)
            localization->_manager->RestoreOnce();
        caption = localization->GetString("menu.load_error");
    }
    t->text = caption + "\n" + error;
}
