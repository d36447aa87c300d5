#include "game/ui/ClosableScreen.h"

#include "engine/core/Engine.h"

using namespace fs;

void ClosableScreen::Describe(TypeInfo<ClosableScreen>&) {}

void ClosableScreen::Update()
{
    if (Context().GetInput().GetKeyDown(Key::Escape))
        Object().SetActive(false);
}

// Hidden with its holder, it stays closed when the holder shows again. (Closing an object whose
// parent is already inactive only clears its own flag.)
void ClosableScreen::OnDisable()
{
    Object().SetActive(false);
}
