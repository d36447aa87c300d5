#include "game/player/PlayerHealth.h"

#include "game/flow/Progression.h"

#include "engine/audio/AudioSource.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/NumberFormat.h"
#include "engine/ui/UI.h"
#include "game/Messages.h"
#include "game/flow/GameManager.h"
#include "game/player/FlashScreen.h"

#include <algorithm>

using namespace fs;

void PlayerHealth::Describe(TypeInfo<PlayerHealth>& t)
{
    t.Field("godHealth", &PlayerHealth::godHealth)
        .Field("maxHealth", &PlayerHealth::maxHealth)
        .Field("startHealth", &PlayerHealth::startHealth)
        .Field("godArmor", &PlayerHealth::godArmor)
        .Field("maxArmor", &PlayerHealth::maxArmor)
        .Field("startArmor", &PlayerHealth::startArmor)
        .Field("hit", &PlayerHealth::hit)
        .Field("deathClip", &PlayerHealth::deathClip)
        .Field("flash", &PlayerHealth::flash)
        .Field("HealthText", &PlayerHealth::HealthText)
        .Field("ArmorText", &PlayerHealth::ArmorText)
        .Field("Face_200", &PlayerHealth::Face_200)
        .Field("Face_150", &PlayerHealth::Face_150)
        .Field("Face_100", &PlayerHealth::Face_100)
        .Field("Face_90", &PlayerHealth::Face_90)
        .Field("Face_75", &PlayerHealth::Face_75)
        .Field("Face_40", &PlayerHealth::Face_40)
        .Field("Face_25", &PlayerHealth::Face_25)
        .Field("Face_10", &PlayerHealth::Face_10)
        .Field("FaceImage", &PlayerHealth::FaceImage)
        .Field("armor", &PlayerHealth::armor)
        .Field("health", &PlayerHealth::health)
        .Field("source", &PlayerHealth::source)
        .Message(msg::TakeDamage, &PlayerHealth::TakeDamage)
        // Homing missiles report their hits this way; the player takes them as damage.
        .Message(msg::EnemyHit, &PlayerHealth::TakeDamage);
}

void PlayerHealth::ShowNumbers()
{
    if (Text* t = HealthText.Get())
        t->text = FormatGeneral(health);
    if (Text* t = ArmorText.Get())
        t->text = FormatGeneral(armor);
}

void PlayerHealth::Start()
{
    armor = static_cast<float>(startArmor);
    health = static_cast<float>(maxHealth);
    source = Object().GetComponent<AudioSource>();
    ShowNumbers();
    // The face keeps its authored picture until health or armour first change.
}

// Runs while paused too: the caps hold whatever changed the values.
void PlayerHealth::Update()
{
    armor = std::clamp(armor, 0.0f, static_cast<float>(godArmor));
    health = std::min(health, static_cast<float>(godHealth));
    if (health <= 0) {
        if (AudioSource* s = source.Get())
            s->PlayOneShot(deathClip);
        // The death sequence switches this component off, so this happens once.
        if (GameManager* gm = GameManager::Instance())
            gm->PlayerDeath();
        else
            SetEnabled(false);
    }
}

// Armour soaks up the whole damage while it lasts; there is no ratio.
void PlayerHealth::TakeDamage(float damage)
{
    damage *= Progression::DamageFactor();
    if (armor > 0 && damage <= armor) {
        armor -= damage;
    } else if (armor > 0) {
        health -= damage - armor;
        armor = 0;
    } else {
        health -= damage;
    }
    ShowNumbers();
    if (AudioSource* s = source.Get())
        s->PlayOneShot(hit);
    if (FlashScreen* f = flash.Get())
        f->TookDamage();
    // A hit is felt in the pad: a scratch lightly, a blow of 25 or more at full strength.
    const float blow = std::clamp(damage / 25.0f, 0.3f, 1.0f);
    Context().GetInput().Rumble(blow, 0.6f * blow, 0.3f);
    FaceSprite();
}

void PlayerHealth::AddHealth(float amount, bool GodBonus)
{
    if (GodBonus)
        health = std::min(health + amount, static_cast<float>(godHealth));
    else if (health <= maxHealth)
        health = std::min(health + amount, static_cast<float>(maxHealth));
    // Above maxHealth (from an earlier god bonus) a normal bonus leaves health as it is.
    if (Text* t = HealthText.Get())
        t->text = FormatGeneral(health);
    FaceSprite();
}

void PlayerHealth::AddArmor(float amount, bool GodBonus)
{
    if (GodBonus)
        armor = std::min(armor + amount, static_cast<float>(godArmor));
    else if (armor <= maxArmor)
        armor = std::min(armor + amount, static_cast<float>(maxArmor));
    if (Text* t = ArmorText.Get())
        t->text = FormatGeneral(armor);
    FaceSprite(); // the face shows health only; refreshed here all the same, as after every change
}

// Every band that holds replaces the picture an earlier one chose, so at exactly the upper
// threshold the lower of the two top faces shows.
void PlayerHealth::FaceSprite()
{
    const float a = static_cast<float>(maxHealth + (godHealth - maxHealth) / 2);
    const float maxH = static_cast<float>(maxHealth);
    Image* image = FaceImage.Get();
    if (!image)
        return;
    std::shared_ptr<Sprite> face = image->sprite;
    if (health >= a)
        face = Face_200;
    if (health > maxH && health <= a)
        face = Face_150;
    if (health > 90 && health <= maxH)
        face = Face_100;
    if (health > 75 && health <= 90)
        face = Face_90;
    if (health > 40 && health <= 75)
        face = Face_75;
    if (health > 25 && health <= 40)
        face = Face_40;
    if (health > 10 && health <= 25)
        face = Face_25;
    if (health <= 10)
        face = Face_10;
    image->sprite = face;
}
