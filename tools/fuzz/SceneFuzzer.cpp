// libFuzzer target for the scene loader: the JSON reader, the field codecs and the scene builder,
// as `flatshot --validate` runs them, over the real content folder (its templates, sprites and
// parts can be named by the input).
//
// Besides "no crash, no sanitizer report, bounded memory and time" it checks what must hold for
// any input: every problem says what is wrong and names the file it is in.

#include "engine/core/Assets.h"
#include "engine/core/Curve.h"
#include "engine/core/Engine.h"
#include "engine/core/EventList.h"
#include "engine/core/LayerMask.h"
#include "engine/core/Log.h"
#include "engine/core/Template.h"
#include "engine/core/TypeRegistry.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace {

using namespace fs;

enum class Mood
{
    Calm = 0,
    Angry = 2
};
inline const EnumTable& DescribeEnum(Mood)
{
    static const EnumTable t{{"Calm", 0}, {"Angry", 2}};
    return t;
}

struct Row
{
    std::string key;
    std::vector<float> values;
    static void Describe(TypeInfo<Row>& t) { t.Field("key", &Row::key).Field("values", &Row::values); }
};

// One field of every kind the level files use, under the name "Fuzz".
class Fuzz : public Component
{
public:
    int count = 0;
    unsigned char small = 0;
    float speed = 0;
    bool flag = false;
    Mood mood = Mood::Calm;
    std::string text;
    Vec2 size{0};
    Vec3 offset{0};
    Quat turn{1, 0, 0, 0};
    Color tint;
    Curve curve;
    LayerMask mask;
    std::vector<Ref<GameObject>> targets;
    Ref<Fuzz> peer;
    std::shared_ptr<Sprite> picture;
    std::shared_ptr<Template> spawn;
    std::vector<Row> rows;
    std::vector<bool> switches;
    EventList onUse;

    void Poke() {}

    static void Describe(TypeInfo<Fuzz>& t)
    {
        t.Field("count", &Fuzz::count)
            .Field("small", &Fuzz::small)
            .Field("speed", &Fuzz::speed)
            .Field("flag", &Fuzz::flag)
            .Field("mood", &Fuzz::mood)
            .Field("text", &Fuzz::text)
            .Field("size", &Fuzz::size)
            .Field("offset", &Fuzz::offset)
            .Field("turn", &Fuzz::turn)
            .Field("tint", &Fuzz::tint)
            .Field("curve", &Fuzz::curve)
            .Field("mask", &Fuzz::mask)
            .Field("targets", &Fuzz::targets)
            .Field("peer", &Fuzz::peer)
            .Field("picture", &Fuzz::picture)
            .Field("spawn", &Fuzz::spawn)
            .Field("rows", &Fuzz::rows)
            .Field("switches", &Fuzz::switches)
            .Field("onUse", &Fuzz::onUse)
            .Operation("Poke", &Fuzz::Poke);
    }
};

[[noreturn]] void Broken(const char* what, const std::string& detail)
{
    std::fprintf(stderr, "scene fuzzer: %s: %s\n", what, detail.c_str());
    std::abort();
}

struct World
{
    std::unique_ptr<Engine> engine;
    std::string file;

    World()
    {
        Log::SetEcho(false);
        TypeRegistry::Global().Register<Fuzz>("Fuzz");
        EngineConfig config;
        config.contentDir = FLATSHOT_SOURCE_DIR "/content";
        engine = std::make_unique<Engine>(config);
        LoadErrors errors;
        if (!engine->LoadSceneList("scenes.json", &errors))
            Broken("the content folder's scene list does not load",
                   errors.empty() ? "" : errors[0].ToString());
        char dir[] = "/tmp/flatshot-scene-fuzz-XXXXXX";
        if (!::mkdtemp(dir))
            Broken("cannot make a temporary folder", "");
        file = std::string(dir) + "/level.json";
    }
    ~World()
    {
        std::error_code ec;
        std::filesystem::remove_all(std::filesystem::path(file).parent_path(), ec);
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static World world;
    std::ofstream(world.file, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    LoadErrors errors = world.engine->ValidateSceneFile(world.file);
    for (const LoadError& e : errors) {
        if (e.message.empty())
            Broken("a problem without a message", e.ToString());
        if (e.file.empty())
            Broken("a problem that names no file", e.ToString());
    }
    // Templates and pictures of the content folder stay cached between inputs: they are the same
    // files every time, and what fails to load is never cached.
    return 0;
}
