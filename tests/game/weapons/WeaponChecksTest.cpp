/*
 * Runs scene validation over small levels written as JSON text and compares the reported problems
 * with the expected ones. The fixture fills a temporary content folder with prefab files, points
 * an Engine at it and adds the weapon checks; Check then writes level.json around the objects it
 * is given and returns what ValidateSceneFile finds. Launcher and Barrel build complete objects
 * with a few replaceable parts, so a test can spoil one part and leave the rest in order.
 */
#include "GameFixture.h"

#include "engine/physics/Physics.h"
#include "game/weapons/WeaponSceneChecks.h"

#include <filesystem>
#include <fstream>
#include <unistd.h>

using namespace fs;

namespace {

/// Level files in a content folder of their own, checked as `flatshot --validate` checks them.
class WeaponChecks : public ::testing::Test
{
protected:
    WeaponChecks()
    {
        RegisterGameTypes();
        RegisterPhysicsTypes();
        Log::SetEcho(false);
        // The process id keeps test programs that run at the same time out of each other's folder;
        // tests in one process reuse the same path one after another.
        dir =
            std::filesystem::temp_directory_path() / ("flatshot-weapon-checks-" + std::to_string(::getpid()));
        // A run that ended before its destructor may have left files here; remove_all accepts a
        // path that does not exist.
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        Write("rocket.json", R"({"name": "Rocket", "components": [
            {"type": "SphereCollider"}, {"type": "RigidBody"}, {"type": "Rocket"}]})");
        Write("rocket_no_body.json", R"({"name": "Rocket", "components": [{"type": "Rocket"}]})");
        Write("boom.json", R"({"name": "Boom", "components": [{"type": "Explosion"}]})");
        Write("boom_silent.json", R"({"name": "Boom"})");
        EngineConfig config;
        config.contentDir = dir.string();
        engine = std::make_unique<Engine>(config);
        AddWeaponSceneChecks(*engine);
    }
    ~WeaponChecks() override
    {
        // Echo is switched through a static call, so it would stay off for later tests in the
        // process if it were not restored here.
        Log::SetEcho(true);
        std::filesystem::remove_all(dir);
    }

    // The stream is a temporary, so the file is closed at the end of the statement and can be read
    // by the next one.
    void Write(const std::string& name, const std::string& text) { std::ofstream(dir / name) << text; }

    /// Every problem of a scene made of a camera (with `cameraComponents`) and `objects`.
    LoadErrors Check(const std::string& objects,
                     const std::string& cameraComponents = R"({"type": "CameraShake"})")
    {
        // A comma follows the camera, so objects must hold at least one object or the JSON is
        // malformed; empty cameraComponents just gives an empty list.
        Write("level.json", R"({"objects": [{"name": "Main Camera", "tag": "MainCamera", "components": [)" +
                                cameraComponents + "]}, " + objects + "]}");
        return engine->ValidateSceneFile((dir / "level.json").string());
    }

    static std::string Launcher(const std::string& rocket, const std::string& explosion)
    {
        return R"({"name": "Holder", "components": [{"type": "WeaponSwitch", "weapons": ["Holder/Launcher"]}],
                   "children": [{"name": "Spawn"}, {"name": "Launcher", "components": [
                     {"type": "ProjectileWeapon", "spawnPoint": "Holder/Spawn", "rocket": ")" +
               rocket + R"(", "explosion": ")" + explosion + R"("}]}]})";
    }
    // charge is the inside of the child's component list, without the brackets, and chargeActive
    // becomes the child's active flag.
    static std::string Barrel(const std::string& charge, bool chargeActive,
                              const std::string& explosion = "boom.json")
    {
        return R"({"name": "Barrel", "components": [{"type": "ExplosionBarrel", "Explosion": "Barrel/Charge",
                     "ExplosionPrefab": ")" +
               explosion + R"("}], "children": [{"name": "Charge", "active": )" +
               (chargeActive ? "true" : "false") + R"(, "components": [)" + charge + "]}]}";
    }

    std::filesystem::path dir;
    std::unique_ptr<Engine> engine;
};

const char* kCharge = R"({"type": "SphereCollider"}, {"type": "RigidBody"}, {"type": "Rocket"})";

TEST_F(WeaponChecks, AWellMadeLevelPasses)
{
    LoadErrors errors = Check(Launcher("rocket.json", "boom.json") + ", " + Barrel(kCharge, false));
    for (const LoadError& e : errors)
        ADD_FAILURE() << e.ToString();
}

TEST_F(WeaponChecks, EachProblemIsOneMessageNamingTheObject)
{
    struct Case
    {
        std::string objects;
        std::string camera;
        std::string object;
        std::string field;
        std::string says;
    };
    const std::string shake = R"({"type": "CameraShake"})";
    // The rocket prefab and the charge made of a Rocket alone lack a SphereCollider as well as a
    // RigidBody, yet one message naming RigidBody is expected.
    const Case cases[] = {
        {R"({"name": "Holder", "components": [{"type": "WeaponSwitch"}]})", shake, "Holder",
         "WeaponSwitch.weapons", "at least one weapon"},
        {R"({"name": "Holder", "components": [{"type": "WeaponSwitch", "autoFill": true}]})", shake, "Holder",
         "WeaponSwitch.autoFill", "no children"},
        {Launcher("rocket_no_body.json", "boom.json"), shake, "Holder/Launcher", "ProjectileWeapon.rocket",
         "RigidBody"},
        {Launcher("boom.json", "boom.json"), shake, "Holder/Launcher", "ProjectileWeapon.rocket", "Rocket"},
        {Launcher("rocket.json", "boom_silent.json"), shake, "Holder/Launcher", "ProjectileWeapon.explosion",
         "no Explosion"},
        {Barrel(R"({"type": "SphereCollider"}, {"type": "RigidBody"})", false), shake, "Barrel",
         "ExplosionBarrel.Explosion", "has no Rocket"},
        {Barrel(R"({"type": "Rocket"})", false), shake, "Barrel", "ExplosionBarrel.Explosion", "RigidBody"},
        {Barrel(kCharge, true), shake, "Barrel", "ExplosionBarrel.Explosion", "must start disabled"},
        {Barrel(kCharge, false, "boom_silent.json"), shake, "Barrel", "ExplosionBarrel.ExplosionPrefab",
         "no Explosion"},
        {Barrel(kCharge, false), "", "Main Camera", "CameraShake", "needs a CameraShake"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.says);
        LoadErrors errors = Check(c.objects, c.camera);
        // Fatal on a wrong count, since the checks below index errors[0]; it also ends the loop,
        // so later cases do not run.
        ASSERT_EQ(errors.size(), 1u) << (errors.empty() ? "" : errors[0].ToString());
        EXPECT_EQ(errors[0].objectPath, c.object) << errors[0].ToString();
        EXPECT_EQ(errors[0].field, c.field) << errors[0].ToString();
        EXPECT_NE(errors[0].message.find(c.says), std::string::npos) << errors[0].ToString();
        EXPECT_GT(errors[0].line, 0) << errors[0].ToString();
    }
}

TEST_F(WeaponChecks, WeaponsAndBurstsNeedACameraTaggedMainCamera)
{
    // Check always adds a camera, so this level is written by hand; the barrel is the one from the
    // well-made level, which leaves the missing camera as the problem.
    Write("level.json", R"({"objects": [)" + Barrel(kCharge, false) + "]}");
    LoadErrors errors = engine->ValidateSceneFile((dir / "level.json").string());
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].objectPath, "Barrel");
    EXPECT_NE(errors[0].message.find("MainCamera"), std::string::npos);
}

} // namespace
