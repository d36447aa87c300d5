/*
 * Compares the level manager's key flags with the four icons each frame and switches those that
 * differ.
 */
#include "game/level/HudKeys.h"

#include "engine/core/GameObject.h"
#include "game/level/LevelManager.h"

using namespace fs;

void HudKeys::Describe(TypeInfo<HudKeys>& t)
{
    t.Field("redKey", &HudKeys::redKey)
        .Field("blueKey", &HudKeys::blueKey)
        .Field("yellowKey", &HudKeys::yellowKey)
        .Field("greenKey", &HudKeys::greenKey);
}

void HudKeys::Update()
{
    const LevelManager* level = LevelManager::Instance();
    // SetActive is called only on a change, and an unset icon is skipped. Without a level manager
    // no key counts as held, so the icons are hidden.
    auto show = [](const Ref<GameObject>& icon, bool held) {
        if (GameObject* o = icon.Get(); o && o->ActiveSelf() != held)
            o->SetActive(held);
    };
    show(redKey, level && level->redKeys);
    show(blueKey, level && level->blueKeys);
    show(yellowKey, level && level->yellowKeys);
    show(greenKey, level && level->greenKeys);
}
