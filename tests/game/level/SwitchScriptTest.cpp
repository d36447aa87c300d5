/*
 * Puts a lever in a running scene and records each TurnOn and TurnOff it fires in one list, to
 * show that it starts closed and flips with each interaction message.
 */
#include "GameFixture.h"

#include "engine/core/GameObject.h"
#include "game/Messages.h"
#include "game/level/SwitchScript.h"

using namespace fs;
using namespace fs::test;

namespace {

class Switch : public GameFixture
{
protected:
    Switch()
    {
        lever = Add<SwitchScript>(Make("Switch"));
        lever->TurnOn.AddListener([this](const MessageArg&) { fired.push_back("on"); });
        lever->TurnOff.AddListener([this](const MessageArg&) { fired.push_back("off"); });
        Create();
    }
    SwitchScript* lever = nullptr;
    std::vector<std::string> fired;
};

TEST_F(Switch, FiresTurnOffOnceBeforeItsFirstFrameEvenWithNobodyTouchingIt)
{
    EXPECT_TRUE(fired.empty());
    Step(1);
    EXPECT_EQ(fired, std::vector<std::string>{"off"});
    // More frames with no interaction must add nothing to the list.
    Step(30);
    EXPECT_EQ(fired, std::vector<std::string>{"off"});
    EXPECT_FALSE(lever->isOpen);
}

TEST_F(Switch, EachInteractionFlipsItFiringTurnOnFirstThenTurnOff)
{
    Step(1);
    // Drops the opening "off", so the list holds just what the three interactions fire.
    fired.clear();
    for (const char* expected : {"on", "off", "on"}) {
        lever->Object().SendMessage(msg::Interaction);
        EXPECT_EQ(fired.back(), expected);
        EXPECT_EQ(lever->isOpen, std::string(expected) == "on");
    }
    EXPECT_EQ(fired.size(), 3u) << "one list per interaction";
}

} // namespace
