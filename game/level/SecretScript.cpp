/*
 * Draws the area's id on creation and hands the area to the level manager when the player enters.
 */
#include "game/level/SecretScript.h"

#include "engine/core/Engine.h"
#include "engine/physics/Physics.h"
#include "game/level/LevelManager.h"

using namespace fs;

void SecretScript::Describe(TypeInfo<SecretScript>& t)
{
    t.Field("secret_id", &SecretScript::secret_id);
}

void SecretScript::Awake()
{
    secret_id = Context().GetRandom().Range(0, 999999999);
}

void SecretScript::OnTriggerEnter(Collider& other)
{
    if (!other.Object().CompareTag("Player"))
        return;
    // Repeat visits are reported too; nothing here remembers an earlier find.
    if (LevelManager* level = LevelManager::Instance())
        level->TryFindSecret(this);
}
