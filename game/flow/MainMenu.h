#pragma once
// The main menu's two commands.

#include "engine/core/Component.h"

class MainMenu : public fs::Component
{
public:
    void OpenScene(int sceneNumber);
    void QuitApplication();

    static void Describe(fs::TypeInfo<MainMenu>& t);
};
