/*
 * Registers a scene check for the data that level progress depends on. CheckProgress walks the
 * hierarchy, testing tagged pickups as it goes and collecting the level managers. If there is a
 * manager, it then checks that manager's secret entries and passes it to CheckEndScreen, which
 * follows the paths the manager will look up at run time. Problems are reported through the
 * context and the check carries on, so one run can show several.
 */
#include "game/level/LevelProgressChecks.h"

#include "engine/core/Engine.h"
#include "engine/physics/Physics.h"
#include "engine/ui/UI.h"
#include "game/level/BonusScript.h"
#include "game/level/LevelManager.h"
#include "game/level/SecretScript.h"

#include <set>
#include <string_view>

using namespace fs;

namespace {

bool HasTrigger(const GameObject& o)
{
    for (const Collider* c : o.GetComponents<Collider>())
        if (c->IsTrigger())
            return true;
    return false;
}

// These tags mark an object as a pickup whether or not it has the script, which is how a forgotten
// script is noticed.
bool IsPickupTag(const GameObject& o)
{
    for (const char* tag : {"HealthBonus", "ArmorBonus", "AmmoBonus", "KeyBonus"})
        if (o.CompareTag(tag))
            return true;
    return false;
}

// The end screen is found by path among active objects only, so every step must be authored active.
void CheckEndScreen(const std::vector<GameObject*>& roots, const GameObject& manager, ValidateContext& ctx)
{
    // One message per missing or hidden object, however many of the paths lead through it.
    std::set<std::string> reported;
    auto find = [&](std::string_view path, bool needsText) {
        const GameObject* o = nullptr;
        std::string walked;
        std::size_t start = 0;
        // The comparison is <= because start moves past the slash: for "A/B" it takes 0, then 2,
        // and after the last name becomes 4, beyond the size of 3, which ends the walk.
        while (start <= path.size()) {
            std::size_t end = path.find('/', start);
            if (end == std::string_view::npos)
                end = path.size();
            std::string_view name = path.substr(start, end - start);
            const GameObject* next = nullptr;
            // No object yet means the first name, which is sought among the roots; later names are
            // sought among the children of the one before.
            if (!o) {
                for (const GameObject* r : roots)
                    if (r->Name() == name) {
                        next = r;
                        break;
                    }
            } else {
                next = o->FindChild(name);
            }
            walked += (walked.empty() ? "" : "/") + std::string(name);
            // Only a missing or hidden step is put into the set, and a failed insert means it was
            // reported before. If "GameManager/Canvas" is missing, the first path reports it and
            // the later ones stop here silently.
            if ((!next || !next->ActiveSelf()) && !reported.insert(walked).second)
                return;
            if (!next) {
                ctx.ErrorAt(&manager, "EndPanel",
                            "the end screen needs an object at \"" + std::string(path) + "\" (\"" + walked +
                                "\" is missing)");
                return;
            }
            if (!next->ActiveSelf()) {
                ctx.ErrorAt(&manager, "EndPanel",
                            "\"" + walked +
                                "\" must be authored active: the level manager finds the end "
                                "screen by path and hides it itself");
                return;
            }
            o = next;
            start = end + 1;
        }
        if (needsText && o && !o->GetComponent<Text>())
            ctx.ErrorAt(&manager, "EndPanel", "\"" + std::string(path) + "\" needs a Text to show its line");
    };
    // The panel goes first, so a problem on the way to it is reported for the panel and not for
    // one of its labels. It is the only one that needs no Text.
    find(LevelManager::kEndScreenPath, false);
    for (const char* label : {LevelManager::kNamePath, LevelManager::kTrophyPath, LevelManager::kTimePath,
                              LevelManager::kItemsPath, LevelManager::kSecretsPath})
        find(label, true);
}

void CheckProgress(Scene&, const std::vector<GameObject*>& roots, ValidateContext& ctx)
{
    std::vector<const GameObject*> managers;
    // Roots and children are pushed in reverse, so they are popped in level order: with roots A
    // and B, A comes first, then its children, then B. The first manager collected is therefore
    // the first in the hierarchy, and messages follow the same order.
    std::vector<GameObject*> stack(roots.rbegin(), roots.rend());
    while (!stack.empty()) {
        GameObject* o = stack.back();
        stack.pop_back();
        for (auto it = o->Children().rbegin(); it != o->Children().rend(); ++it)
            stack.push_back(*it);
        if (o->GetComponent<LevelManager>())
            managers.push_back(o);
        // Pickups are tested during the walk, so a scene without a manager has them checked too.
        if (IsPickupTag(*o)) {
            const bool script = o->GetComponent<BonusScript>() != nullptr;
            const bool trigger = HasTrigger(*o);
            if (!script || !trigger)
                ctx.ErrorAt(o, "tag",
                            "an object tagged \"" + o->Tag() + "\" is a pickup and needs " +
                                (!script && !trigger ? "a BonusScript and a trigger collider"
                                 : !script           ? "a BonusScript"
                                                     : "a trigger collider (isTrigger true)"));
        }
    }
    // A scene without a manager, such as a menu, is no error here; the remaining checks have
    // nothing to look at.
    if (managers.empty())
        return;
    // The first manager is taken as the level's own, and each further one is reported with the
    // path of the first.
    if (managers.size() > 1)
        for (std::size_t i = 1; i < managers.size(); ++i)
            ctx.ErrorAt(managers[i], "LevelManager",
                        "a level has one LevelManager; another is on \"" + managers.front()->Path() + "\"");
    const GameObject& manager = *managers.front();
    // Only objects that have the component were collected, so it cannot be null here.
    const LevelManager& level = *manager.GetComponent<LevelManager>();
    for (std::size_t i = 0; i < level.SecretRoom.size(); ++i) {
        // The index is part of the reported field name, so the third entry reads "SecretRoom[2]".
        const std::string entry = "SecretRoom[" + std::to_string(i) + "]";
        const SecretScript* s = level.SecretRoom[i].Get();
        if (!s)
            ctx.ErrorAt(&manager, entry, "empty: each entry is an object with a SecretScript");
        else if (!HasTrigger(s->Object()))
            ctx.ErrorAt(&manager, entry,
                        "\"" + s->Object().Path() +
                            "\" needs a trigger collider (isTrigger true) so the player can walk into it");
    }
    CheckEndScreen(roots, manager, ctx);
}

} // namespace

void AddLevelProgressChecks(Engine& engine)
{
    engine.AddSceneCheck(CheckProgress);
}
