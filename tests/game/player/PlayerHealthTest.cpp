/*
 * Drives PlayerHealth and FlashScreen through a small scene and checks how damage, bonuses and
 * frame ticks change the numbers, the labels, the face and the overlay. SetUp builds the player
 * and its HUD and wires them together, but nothing starts until a test calls Begin, which creates
 * the objects and runs a first step. After that the tests write health or armor straight into the
 * component, call one of its methods, and read the result from the HUD objects. Changes that
 * belong to the frame tick, such as death and the upper caps, show up only after a further Step.
 */
#include "GameFixture.h"

#include "engine/ui/UI.h"
#include "game/flow/GameManager.h"
#include "game/player/FlashScreen.h"
#include "game/player/PlayerHealth.h"

using namespace fs;
using namespace fs::test;

namespace {

class Health : public GameFixture
{
protected:
    // Begin is left to the tests, so one can still set fields or add objects that have to exist
    // before Create.
    void SetUp() override
    {
        // The instance is static and outlives a single test, so it is cleared before the new scene
        // is built.
        GameManager::_instance.Reset();
        GameObject* player = Make("Player");
        player->SetTag("Player");
        health = Add<PlayerHealth>(player);
        health->maxHealth = 100;
        health->godHealth = 200;
        health->maxArmor = 100;
        health->godArmor = 200;
        GameObject* hud = Make("HUD");
        healthText = Add<Text>(Make("HealthText", hud));
        armorText = Add<Text>(Make("ArmorText", hud));
        face = Add<Image>(Make("Face", hud));
        GameObject* overlay = Make("Flash", hud);
        overlayImage = Add<Image>(overlay);
        overlayImage->color = Color::Clear();
        flash = Add<FlashScreen>(overlay);
        flash->colorDamage = {1, 0, 0, 0.5f};
        flash->durationDamage = 2;
        flash->colorHealth = {0, 1, 0, 0.4f};
        flash->durationHealth = 1;
        health->HealthText = healthText;
        health->ArmorText = armorText;
        health->FaceImage = face;
        health->flash = flash;
        // Names and slots are paired by index, so both lists must keep the same order. The name
        // becomes the sprite's path, which is how Face() tells the pictures apart.
        const char* names[] = {"200", "150", "100", "90", "75", "40", "25", "10"};
        std::shared_ptr<Sprite>* slots[] = {&health->Face_200, &health->Face_150, &health->Face_100,
                                            &health->Face_90,  &health->Face_75,  &health->Face_40,
                                            &health->Face_25,  &health->Face_10};
        for (int i = 0; i < 8; ++i) {
            auto s = std::make_shared<Sprite>();
            s->path = names[i];
            *slots[i] = s;
        }
    }
    // startArmor is a whole number, so a fraction in the argument is dropped. It has to be set
    // before Create for the component to start with it.
    void Begin(float armor = 0)
    {
        health->startArmor = static_cast<int>(armor);
        Create();
        Step();
    }
    std::string Face() const { return face->sprite ? face->sprite->path : "(none)"; }

    PlayerHealth* health = nullptr;
    Text* healthText = nullptr;
    Text* armorText = nullptr;
    Image* face = nullptr;
    Image* overlayImage = nullptr;
    FlashScreen* flash = nullptr;
};

TEST_F(Health, StartsAtMaxHealthWithLabelsShown)
{
    Begin(25);
    EXPECT_FLOAT_EQ(health->health, 100);
    EXPECT_FLOAT_EQ(health->armor, 25);
    EXPECT_EQ(healthText->text, "100");
    EXPECT_EQ(armorText->text, "25");
    EXPECT_EQ(Face(), "(none)") << "the face keeps its authored picture until something changes";
}

TEST_F(Health, ArmourSoaksUpDamageBeforeHealth)
{
    struct Case
    {
        float armor, health, damage, armorAfter, healthAfter;
    };
    // Armour pays first and health pays the rest: 20 armour against 30 damage leaves 0 and takes
    // 10 from health, giving 90. Health may go below zero, as 5 - 30 = -25. Negative damage adds
    // instead, to armour if there is some (10 becomes 15), otherwise to health (50 becomes 55).
    const Case cases[] = {{50, 100, 30, 20, 100}, {20, 100, 30, 0, 90},   {0, 100, 30, 0, 70},
                          {0, 5, 30, 0, -25},     {10, 100, -5, 15, 100}, {0, 50, -5, 0, 55}};
    Begin();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.armor) + "/" + std::to_string(c.health) + " - " +
                     std::to_string(c.damage));
        health->armor = c.armor;
        health->health = c.health;
        health->TakeDamage(c.damage);
        EXPECT_FLOAT_EQ(health->armor, c.armorAfter);
        EXPECT_FLOAT_EQ(health->health, c.healthAfter);
    }
}

TEST_F(Health, DamageUpdatesLabelsFlashAndFace)
{
    Begin();
    // 40.5 - 3 = 37.5, which keeps its fraction in the label and falls in the band above 25 and up
    // to 40. No step follows, so the overlay still has the full alpha of colorDamage.
    health->health = 40.5f;
    health->TakeDamage(3);
    EXPECT_EQ(healthText->text, "37.5");
    EXPECT_EQ(Face(), "40");
    EXPECT_FLOAT_EQ(overlayImage->color.a, 0.5f);
    EXPECT_EQ(flash->screenNumber, 0);
}

TEST_F(Health, RunningOutOfHealthRunsTheDeathSequenceOnce)
{
    // The manager and its screens are made before Begin, so the same Create call covers them and
    // the player.
    GameObject* gmObject = Make("GameManager");
    GameObject* canvas = Make("Canvas", gmObject);
    GameObject* deathScreen = Make("DeathScreen", canvas);
    Make("PauseScreen", canvas);
    Add<GameManager>(gmObject);
    Begin();
    health->health = 5;
    health->TakeDamage(30);
    EXPECT_EQ(healthText->text, "-25");
    EXPECT_TRUE(health->Enabled()) << "death comes on the next frame tick, not inside the damage";
    Step();
    EXPECT_FALSE(health->Enabled());
    EXPECT_TRUE(deathScreen->ActiveSelf());
}

TEST_F(Health, BonusesStopAtTheirCaps)
{
    Begin();
    struct Case
    {
        float before, amount;
        bool god;
        float after;
    };
    // The god flag picks the cap, 200 instead of 100. A plain bonus stops at 100 (95 + 25), yet a
    // value already above that, such as 160, is neither raised nor pulled down.
    const Case cases[] = {
        {95, 25, false, 100}, {160, 25, false, 160}, {150, 100, true, 200}, {100, 100, true, 200}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.before) + " + " + std::to_string(c.amount));
        health->health = c.before;
        health->AddHealth(c.amount, c.god);
        EXPECT_FLOAT_EQ(health->health, c.after);
    }
    health->armor = 90;
    health->AddArmor(25, false);
    EXPECT_FLOAT_EQ(health->armor, 100);
    EXPECT_EQ(armorText->text, "100");
}

TEST_F(Health, FrameTicksCutValuesBackToTheirCaps)
{
    Begin();
    health->health = 500;
    health->armor = 300;
    // The tick cuts to the god caps of 200, not to the ordinary maximum of 100, so a god bonus
    // survives it. Armour also has a floor of 0.
    Step();
    EXPECT_FLOAT_EQ(health->health, 200);
    EXPECT_FLOAT_EQ(health->armor, 200);
    health->armor = -4;
    Step();
    EXPECT_FLOAT_EQ(health->armor, 0);
}

TEST_F(Health, TheFaceFollowsHealthBands)
{
    Begin();
    // Each threshold belongs to the band below it: 151 shows "200" but exactly 150 shows "150".
    // Everything from 10 down, negative health included, shows "10".
    const std::pair<float, const char*> cases[] = {{200, "200"}, {151, "200"}, {150, "150"}, {101, "150"},
                                                   {100, "100"}, {91, "100"},  {90, "90"},   {76, "90"},
                                                   {75, "75"},   {41, "75"},   {40, "40"},   {26, "40"},
                                                   {25, "25"},   {11, "25"},   {10, "10"},   {-5, "10"}};
    for (auto& [h, name] : cases) {
        health->health = h;
        health->FaceSprite();
        EXPECT_EQ(Face(), name) << "health " << h;
    }
    // With godHealth 201 the upper threshold is 100 + 101 / 2 = 150 (the division truncates).
    health->godHealth = 201;
    // 150 sits on the truncated threshold and stays in the lower band, while 150.5 is just past
    // it. An untruncated threshold of 150.5 would give "150" for both.
    health->health = 150;
    health->FaceSprite();
    EXPECT_EQ(Face(), "150");
    health->health = 150.5f;
    health->FaceSprite();
    EXPECT_EQ(Face(), "200");
}

TEST_F(Health, FlashesFadeEachTickAndReplaceOneAnother)
{
    Begin();
    flash->TookDamage();
    Step(1, 0.02);
    EXPECT_NEAR(overlayImage->color.a, 0.48f, 1e-6) << "0.5 x (1 - 2 x 0.02)";
    flash->HealthBonus();
    EXPECT_FLOAT_EQ(overlayImage->color.a, 0.4f);
    EXPECT_EQ(overlayImage->color.g, 1);
    EXPECT_EQ(flash->screenNumber, 1);
    // The duration fields act as fade rates. Here 100 x 0.02 = 2, and the factor 1 - 2 would make
    // the alpha negative, so the expected 0 shows that it is cut off.
    flash->durationHealth = 100;
    Step(1, 0.02);
    EXPECT_FLOAT_EQ(overlayImage->color.a, 0) << "a rate x frame time of 1 or more clears it in one tick";
    // screenNumber selects which fade applies, 0 after damage and 1 after a health bonus. 7
    // matches neither.
    flash->screenNumber = 7;
    overlayImage->color = {1, 1, 1, 0.3f};
    Step(1, 0.02);
    EXPECT_FLOAT_EQ(overlayImage->color.a, 0.3f) << "an unknown kind is left alone";
}

} // namespace
