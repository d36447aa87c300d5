#include "game/flow/MainMenu.h"

#include "engine/core/Engine.h"

using namespace fs;

void MainMenu::Describe(TypeInfo<MainMenu>& t)
{
    t.Operation("OpenScene", &MainMenu::OpenScene).Operation("QuitApplication", &MainMenu::QuitApplication);
}

void MainMenu::OpenScene(int sceneNumber)
{
    Context().LoadScene(sceneNumber);
}

// Unlike the game manager's exit, this does not write the save store itself; the save managers
// still write it as the application quits.
void MainMenu::QuitApplication()
{
    Context().Quit();
}
