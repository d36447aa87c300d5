/*
 * Finds the player by tag, disables its movement and health components where present, then
 * deactivates its children, sparing the main camera.
 */
#include "game/player/PlayerDown.h"

#include "engine/core/Scene.h"
#include "game/player/PlayerHealth.h"
#include "game/player/PlayerMovement.h"

#include <vector>

using namespace fs;

void PutPlayerDown(Scene& scene)
{
    GameObject* player = scene.FindWithTag("Player");
    if (!player)
        return;
    if (auto* m = player->GetComponent<PlayerMovement>())
        m->SetEnabled(false);
    if (auto* h = player->GetComponent<PlayerHealth>())
        h->SetEnabled(false);
    // The loop walks its own copy, so changes to the player's child list cannot disturb it.
    std::vector<GameObject*> children = player->Children();
    for (GameObject* child : children)
        if (!child->CompareTag("MainCamera") || child->Name() == "Canvas")
            child->SetActive(false);
}
