/*
 * Checks when a sliding door may open and how its panel moves. MakeDoor builds a root with the
 * DoorScript, a child panel that carries the mesh and the interaction relay, and for automatic
 * doors a trigger volume. A test then interacts with the panel, walks a visitor into the volume or
 * calls the door's operations, and steps time until the panel has settled. Keys are read from the
 * LevelManager instance, which is shared state and is therefore reset around every test.
 */
#include "LevelScene.h"

#include "engine/core/GameObject.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/render/RenderComponents.h"
#include "game/level/DoorScript.h"
#include "game/level/InteractionRelay.h"
#include "game/level/LevelManager.h"
#include "game/level/SwitchScript.h"

using namespace fs;
using namespace fs::test;

namespace {

constexpr Vec3 kOpen{0, 3, 0}; // the panel rises 3 m

// A door at (0, 0, 5) whose panel starts 1.5 m up; automatic doors get a trigger volume 4 m deep.
class Door : public LevelScene
{
protected:
    // A level manager left over from another test could hand its keys to these doors.
    Door() { LevelManager::_instance.Reset(); }
    ~Door() override { LevelManager::_instance.Reset(); }

    // Everything is set before Create(), since the door takes its start position and its material
    // when it starts. `panel` and `mesh` point to the newest door only, so the helpers below act
    // on that one.
    DoorScript* MakeDoor(DoorTrigger trigger, KeyType key = KeyType::None, float speed = 0.005f)
    {
        GameObject* root = Make("Door " + std::to_string(++made));
        root->SetPosition({0, 0, 5});
        panel = Make("Door", root);
        // endPosition is an offset from this start, so an open panel rests at 1.5 + 3 = 4.5.
        panel->SetLocalPosition({0, 1.5f, 0});
        mesh = Add<MeshRenderer>(panel);
        // The message goes to the panel, and the relay hands it on to the door on the parent.
        Add<InteractionRelay>(panel);
        auto* door = Add<DoorScript>(root);
        door->trigger = trigger;
        door->keyType = key;
        door->speed = speed;
        door->endPosition = kOpen;
        // Five separate materials, so that comparing pointers tells which colour was chosen.
        for (auto* m : {&door->Base, &door->Red, &door->Blue, &door->Yellow, &door->Green})
            *m = std::make_shared<Material>();
        if (trigger == DoorTrigger::Automatic) {
            auto* volume = Add<BoxCollider>(root);
            volume->SetTrigger(true);
            // With the root at z = 5, this covers x from -1 to 1 and z from 3 to 7.
            volume->SetSize({2, 3, 4});
            volume->SetCenter({0, 1.5f, 0});
        }
        Create();
        return door;
    }
    /// Whether the panel ends up open after a few seconds.
    bool OpensUp(int frames = 300)
    {
        Step(frames, 1.0 / 60);
        return panel->LocalPosition().y > 4.4f;
    }
    void Interact() { panel->SendMessage(msg::Interaction); } // the player aims at the panel
    // Starts at x = 10, outside the volume, and is told apart by its tag.
    GameObject* Visitor(const std::string& tag)
    {
        BoxCollider* box = Box(tag, {10, 0.9f, 5}, {0.8f, 1.8f, 0.8f});
        box->Object().SetTag(tag);
        return &box->Object();
    }

    GameObject* panel = nullptr;
    MeshRenderer* mesh = nullptr;
    int made = 0;
};

TEST_F(Door, AnInteractionDoorToggledThroughItsPanelOpensClosesAndOpens)
{
    DoorScript* door = MakeDoor(DoorTrigger::Interaction);
    EXPECT_EQ(door->doors.Get(), panel);
    EXPECT_EQ(door->startPosition, Vec3(0, 1.5f, 0));
    EXPECT_EQ(mesh->material, door->Base);
    // isOpen flips at once with the interaction, while the panel needs the following 5 s to
    // arrive.
    for (bool open : {true, false, true}) {
        Interact();
        EXPECT_EQ(door->isOpen, open);
        Step(300, 1.0 / 60);
        EXPECT_NEAR(panel->LocalPosition().y, open ? 4.5f : 1.5f, 1e-4f);
    }
}

// Keys come from the level manager; without one a key door stays shut.
TEST_F(Door, AKeyDoorStaysShutWithoutItsKeyAndWearsItsColour)
{
    struct Case
    {
        KeyType key;
        std::shared_ptr<Material> DoorScript::*material;
    };
    // The last two values lie outside the known keys: the door wears the base material and still
    // counts as locked, which is not the same as having no key.
    for (Case c : {Case{KeyType::RedKey, &DoorScript::Red}, Case{KeyType::BlueKey, &DoorScript::Blue},
                   Case{KeyType::YellowKey, &DoorScript::Yellow}, Case{KeyType::GreenKey, &DoorScript::Green},
                   Case{KeyType(7), &DoorScript::Base}, Case{KeyType(-1), &DoorScript::Base}}) {
        SCOPED_TRACE(static_cast<int>(c.key));
        DoorScript* door = MakeDoor(DoorTrigger::Interaction, c.key);
        EXPECT_EQ(mesh->material, door->*c.material);
        EXPECT_FALSE(door->CheckKey());
        Interact();
        EXPECT_FALSE(door->isOpen);
        EXPECT_FALSE(OpensUp(60));
        // The operations a switch calls ignore the key.
        door->OpenDoor();
        EXPECT_TRUE(OpensUp());
        // Removed at once, because the next case puts its door in the same place.
        engine.GetScene().DestroyImmediate(&door->Object());
    }
}

// Keys are not used up: once held, a key opens its doors, automatic ones too, again and again.
TEST_F(Door, AKeyDoorOpensOnceThePlayerHoldsItsKeyAndOnlyThatKey)
{
    auto* level = Add<LevelManager>(Make("Level"));
    Create();
    struct Case
    {
        KeyType key;
        bool LevelManager::*held;
    };
    for (Case c :
         {Case{KeyType::RedKey, &LevelManager::redKeys}, Case{KeyType::BlueKey, &LevelManager::blueKeys},
          Case{KeyType::YellowKey, &LevelManager::yellowKeys},
          Case{KeyType::GreenKey, &LevelManager::greenKeys}}) {
        SCOPED_TRACE(static_cast<int>(c.key));
        // All keys but the right one are held, so a door that took any key would open here.
        level->redKeys = level->blueKeys = level->yellowKeys = level->greenKeys = true;
        level->*c.held = false;
        DoorScript* door = MakeDoor(DoorTrigger::Interaction, c.key);
        Interact();
        EXPECT_FALSE(door->isOpen) << "every other key is no use";
        level->*c.held = true;
        // Three uses with the key still held show that opening does not consume it.
        for (bool open : {true, false, true}) {
            Interact();
            EXPECT_EQ(door->isOpen, open);
        }
        engine.GetScene().DestroyImmediate(&door->Object());
    }
    level->redKeys = false;
    DoorScript* door = MakeDoor(DoorTrigger::Automatic, KeyType::RedKey);
    GameObject* player = Visitor("Player");
    player->SetPosition({0, 0.9f, 5});
    EXPECT_FALSE(OpensUp(60));
    // The player steps out and comes in again with the key, so the door opens on a fresh entry.
    player->SetPosition({10, 0.9f, 5});
    Step(2, 1.0 / 60);
    level->redKeys = true;
    player->SetPosition({0, 0.9f, 5});
    EXPECT_TRUE(OpensUp());
    EXPECT_TRUE(door->isOpen);
    // A key outside the five never opens, whatever is held.
    door = MakeDoor(DoorTrigger::Interaction, KeyType(5));
    Interact();
    EXPECT_FALSE(door->isOpen);
}

TEST_F(Door, AnAutomaticDoorOpensForThePlayerInItsVolumeOnlyAndIgnoresInteraction)
{
    DoorScript* door = MakeDoor(DoorTrigger::Automatic);
    GameObject* enemy = Visitor("Enemy");
    GameObject* player = Visitor("Player");
    Interact();
    EXPECT_FALSE(door->isOpen);
    // The enemy at z = 4 and the player at z = 6 both fit in the volume, so one can leave while
    // the other stays.
    enemy->SetPosition({0, 0.9f, 4});
    EXPECT_FALSE(OpensUp(60)) << "an enemy does not open it";
    player->SetPosition({0, 0.9f, 6});
    EXPECT_TRUE(OpensUp());
    player->SetPosition({10, 0.9f, 5});
    // The enemy is still inside at this moment; it neither opens the door nor holds it open.
    Step(2, 1.0 / 60);
    EXPECT_FALSE(door->isOpen) << "closes when the player leaves";
    // Its leaving must not toggle the door either.
    enemy->SetPosition({10, 0.9f, 5});
    Step(2, 1.0 / 60);
    EXPECT_FALSE(door->isOpen);
}

TEST_F(Door, AnInteractionDoorIgnoresThePlayerWalkingIntoItsVolume)
{
    // Built without a volume, so one is added by hand for the player to walk into.
    DoorScript* door = MakeDoor(DoorTrigger::Interaction);
    BoxCollider* volume = door->Object().AddComponent<BoxCollider>();
    volume->SetTrigger(true);
    volume->SetSize({2, 3, 4});
    GameObject* player = Visitor("Player");
    player->SetPosition({0, 0.9f, 5});
    EXPECT_FALSE(OpensUp(60));
}

// The door also asks for a red key that nobody holds, which shows that the operations pass over
// the lock.
TEST_F(Door, ADoorWithoutTriggerMovesOnlyThroughItsOperationsAsASwitchCallsThem)
{
    DoorScript* door = MakeDoor(DoorTrigger::None, KeyType::RedKey);
    Interact();
    EXPECT_FALSE(OpensUp(60));
    auto* lever = Add<SwitchScript>(Make("Switch"));
    // The switch reaches the door by operation name, so renaming OpenDoor or CloseDoor would break
    // such wiring in the levels. The first interaction runs TurnOn, the second TurnOff.
    lever->TurnOn.calls.push_back({&door->Object(), "", "OpenDoor", {}});
    lever->TurnOff.calls.push_back({&door->Object(), "", "CloseDoor", {}});
    Create();
    Step(1, 1.0 / 60);
    lever->Interaction();
    EXPECT_TRUE(OpensUp());
    lever->Interaction();
    EXPECT_FALSE(OpensUp());
    // MoveDoor toggles: the door is closed here, so the first call opens it and the second closes
    // it.
    door->MoveDoor();
    EXPECT_TRUE(OpensUp());
    door->MoveDoor();
    EXPECT_FALSE(OpensUp());
}

TEST_F(Door, OpeningAgainInMidSlideStartsFromRestAndThePanelNeverPassesItsGoal)
{
    DoorScript* door = MakeDoor(DoorTrigger::None, KeyType::None, 0.005f);
    door->OpenDoor();
    Step(10, 1.0 / 60);
    EXPECT_GT(door->velocity.y, 0);
    const float mid = panel->LocalPosition().y;
    // Opening a door that is already opening drops the speed it had gathered and starts the slide
    // anew from where the panel is.
    door->OpenDoor();
    EXPECT_EQ(door->velocity, Vec3(0));
    Step(1, 1.0 / 60);
    // With its old speed the panel would cover about velocity / 60 in this frame. Starting from
    // rest it covers less than half of that, and 1e-3 is left for rounding.
    EXPECT_LT(panel->LocalPosition().y - mid, 0.5f * door->velocity.y / 60 + 1e-3f) << "from rest";
    float highest = 0;
    // The height is followed through every frame, because an overshoot would be gone again by the
    // end.
    for (int i = 0; i < 600; ++i) {
        Step(1, 1.0 / 60);
        highest = std::max(highest, panel->LocalPosition().y);
    }
    EXPECT_LE(highest, 4.5f);
    EXPECT_NEAR(panel->LocalPosition().y, 4.5f, 1e-4f);
}

// At 60 frames a second the panel moves exactly as the smoothing time speed / frame time gives;
// at other rates it takes as long (the smoothing time is worked out for 60 frames a second).
TEST_F(Door, OpensInTheSameTimeAtThirtySixtyOneHundredTwentyAndOneHundredFortyFourFramesASecond)
{
    DoorScript* door = MakeDoor(DoorTrigger::None, KeyType::None, 0.005f);
    door->OpenDoor();
    Vec3 reference(0, 1.5f, 0), v(0);
    for (int i = 0; i < 60; ++i) {
        Step(1, 1.0 / 60);
        // The smoothing time is 0.005 / (1/60) = 0.3 s. The comparison is exact, so the door has
        // to do the same float arithmetic in the same order; an equivalent formula could differ in
        // the last bit and fail.
        reference = SmoothDamp(reference, Vec3(0, 4.5f, 0), v, 0.005f / (1.0f / 60), kInfinity, 1.0f / 60);
        ASSERT_EQ(panel->LocalPosition(), reference) << "frame " << i;
    }
    engine.GetScene().DestroyImmediate(&door->Object());

    double at60 = 0;
    // 60 must come first, since its time is what the others are measured against.
    for (double fps : {60.0, 30.0, 120.0, 144.0}) {
        SCOPED_TRACE(fps);
        door = MakeDoor(DoorTrigger::None, KeyType::None, 0.005f);
        door->OpenDoor();
        double t = 0;
        // Arrival means within 1 cm of 4.5, as the panel slows down towards its goal. The 10 s
        // limit ends the loop if the door never gets there.
        while (t < 10 && panel->LocalPosition().y < 4.5f - 0.01f) {
            Step(1, 1 / fps);
            t += 1 / fps;
        }
        if (fps == 60)
            at60 = t;
        // Rules out a door that simply jumps open. At 30 frames a second, for example, the
        // tolerance below is 1/60 + 1/30 = 0.05 s.
        EXPECT_GT(t, 0.5);
        EXPECT_NEAR(t, at60, 1 / 60.0 + 1 / fps + 1e-9)
            << "each count is late by up to one of its own frames";
        engine.GetScene().DestroyImmediate(&door->Object());
    }
}

TEST_F(Door, ThePanelSlidesInItsDoorsOwnCoordinatesWhereverTheDoorStands)
{
    DoorScript* door = MakeDoor(DoorTrigger::None);
    door->endPosition = {2, 0, 0};
    // Moved and turned after the door was created, so a start position kept in world coordinates
    // would send the panel to the wrong place.
    door->Object().SetPosition({10, 0, 0});
    door->Object().SetEulerAngles({0, 90, 0});
    door->OpenDoor();
    Step(300, 1.0 / 60);
    EXPECT_LT(Distance(panel->Position(), door->Object().TransformPoint({2, 1.5f, 0})), 1e-3f);
    // A quarter turn about y takes the local (2, 0, 0) to (0, 0, -2), which from x = 10 gives this
    // point. The fixed numbers check the result without relying on TransformPoint.
    EXPECT_LT(Distance(panel->Position(), {10, 1.5f, -2}), 1e-3f);
}

TEST_F(Door, ItsDoorwayIsShutToEnemiesUntilThePanelIsNearlyOpenAndAgainAsItCloses)
{
    GameObject* root = Make("Door");
    panel = Make("Door", root);
    panel->SetLocalPosition({0, 1.5f, 0});
    Add<MeshRenderer>(panel);
    auto* door = Add<DoorScript>(root);
    door->speed = 0.005f;
    door->endPosition = kOpen;
    // The obstacle has to be on the root before Create(), so this door is built by hand. While it
    // is enabled it carves the doorway out of the nav mesh.
    auto* doorway = Add<NavMeshObstacle>(root);
    doorway->carve = true;
    Create();
    Step(1, 1.0 / 60);
    EXPECT_TRUE(doorway->Enabled()) << "shut while closed";
    door->OpenDoor();
    // Five frames are about 0.08 s against a smoothing time of 0.3 s, so the panel has hardly
    // risen.
    Step(5, 1.0 / 60);
    EXPECT_TRUE(doorway->Enabled()) << "still shut while the panel is low";
    Step(300, 1.0 / 60);
    EXPECT_FALSE(doorway->Enabled()) << "open once it is open";
    door->CloseDoor();
    // After one frame the panel is still almost fully up, so it is the start of closing that shuts
    // the way, not the panel's height.
    Step(1, 1.0 / 60);
    EXPECT_TRUE(doorway->Enabled()) << "shut as soon as it starts to close";
}

} // namespace
