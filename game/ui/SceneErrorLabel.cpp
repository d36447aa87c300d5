#include "game/ui/SceneErrorLabel.h"

#include "engine/core/Engine.h"
#include "engine/ui/UI.h"

using namespace fs;

void SceneErrorLabel::Describe(TypeInfo<SceneErrorLabel>& t)
{
    t.Field("label", &SceneErrorLabel::label);
}

void SceneErrorLabel::Start()
{
    if (!label)
        label = Object().GetComponent<Text>();
}

void SceneErrorLabel::Update()
{
    Text* t = label.Get();
    if (!t)
        return;
    const std::string& error = Context().LastSceneError();
    t->text = error.empty() ? "" : "The level could not be opened:\n" + error;
}
