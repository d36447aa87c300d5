/*
 * Ties the save store to a scene object: waking loads the profile, quitting writes it, and changes
 * made between stay in memory.
 */
#include "game/save/TinySaveManager.h"

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "game/save/TinySaveSystem.h"

using namespace fs;

void TinySaveManager::Describe(TypeInfo<TinySaveManager>& t)
{
    t.Field("fileName", &TinySaveManager::fileName)
        .Field("dontDestroyOnLoad", &TinySaveManager::dontDestroyOnLoad);
}

void TinySaveManager::Awake()
{
    if (dontDestroyOnLoad)
        GetScene().DontDestroyOnLoad(&Object());
    // Initialize returns at once when the store is already loaded.
    TinySaveSystem::Initialize(fileName);
}

void TinySaveManager::OnApplicationQuit()
{
    TinySaveSystem::SaveToDisk();
}
