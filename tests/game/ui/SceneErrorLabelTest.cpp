#include "GameFixture.h"

#include "engine/ui/UI.h"
#include "game/ui/SceneErrorLabel.h"

using namespace fs;
using namespace fs::test;

namespace {

class LoadMessage : public GameFixture
{
};

TEST_F(LoadMessage, TheMenuShowsWhyALevelCouldNotBeOpenedAndNothingOtherwise)
{
    GameObject* o = Make("LoadError");
    Text* text = Add<Text>(o);
    Add<SceneErrorLabel>(o);
    Create();
    Step();
    EXPECT_EQ(text->text, "") << "no level has failed";
    // Asking for a scene the list does not have is refused, and the menu stays with the reason.
    EXPECT_FALSE(engine.LoadSceneNow(5));
    Step();
    EXPECT_NE(text->text.find("The level could not be opened"), std::string::npos);
    EXPECT_NE(text->text.find("no scene number 5"), std::string::npos);
    engine.ClearSceneError();
    Step();
    EXPECT_EQ(text->text, "");
}

} // namespace
