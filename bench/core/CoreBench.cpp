// Frame cost of many objects with an updating component, and the cost of one named message.

#include "engine/core/Engine.h"
#include "engine/core/JsonDocument.h"
#include "engine/core/TypeRegistry.h"

#include <benchmark/benchmark.h>

namespace {

using namespace fs;

// Each benchmark builds its own engine or script before its timed loop, so only frames, messages
// or lookups are measured. Spinner serves both kinds of engine test: its Update is the work of a
// frame, and its TakeDamage, listed by name in Describe, receives the messages sent by name. The
// string in Describe has to match the one the message benchmarks send.
class Spinner : public Component
{
public:
    float angle = 0;
    float hits = 0;
    void Update() override { angle += 90.0f * DeltaTime(); }
    void TakeDamage(float amount) { hits += amount; }
    static void Describe(TypeInfo<Spinner>& t)
    {
        t.Field("angle", &Spinner::angle).Message("TakeDamage", &Spinner::TakeDamage);
    }
};

/// A component with no handler for the message, as most components of a target are.
class Bystander : public Component
{};

void FrameWithUpdatingObjects(benchmark::State& state)
{
    Engine engine;
    const int n = static_cast<int>(state.range(0));
    for (int i = 0; i < n; ++i)
        engine.GetScene().CreateObject("O")->AddComponent<Spinner>();
    engine.Frame(1.0 / 60); // Starts
    for (auto _ : state)
        engine.Frame(1.0 / 60);
    // Counts one item per object and frame: 50 iterations with 10,000 objects are 500,000 items,
    // so the rate reads as objects per second.
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(FrameWithUpdatingObjects)->Arg(10000)->Unit(benchmark::kMicrosecond);

void FrameThatMovesObjects(benchmark::State& state)
{
    class Mover : public Component
    {
    public:
        void Update() override
        {
            Object().SetLocalPosition(Object().LocalPosition() + Vec3(0, 0, DeltaTime()));
        }
    };
    Engine engine;
    const int n = static_cast<int>(state.range(0));
    for (int i = 0; i < n; ++i)
        engine.GetScene().CreateObject("O")->AddComponent<Mover>();
    engine.Frame(1.0 / 60);
    for (auto _ : state)
        engine.Frame(1.0 / 60);
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(FrameThatMovesObjects)->Arg(10000)->Unit(benchmark::kMicrosecond);

void NamedMessage(benchmark::State& state)
{
    Engine engine;
    GameObject* o = engine.GetScene().CreateObject("Enemy");
    o->AddComponent<Bystander>();
    o->AddComponent<Bystander>();
    o->AddComponent<Spinner>();
    // Made from the text once, ahead of the timed loop, which then sends the ready id;
    // NamedMessageByText hands over the text on each send instead.
    static const MessageId takeDamage("TakeDamage");
    for (auto _ : state)
        o->SendMessage(takeDamage, 1.0f);
    benchmark::DoNotOptimize(o->GetComponent<Spinner>()->hits);
}
BENCHMARK(NamedMessage);

void NamedMessageByText(benchmark::State& state)
{
    Engine engine;
    GameObject* o = engine.GetScene().CreateObject("Enemy");
    o->AddComponent<Bystander>();
    o->AddComponent<Spinner>();
    for (auto _ : state)
        o->SendMessage("TakeDamage", 1.0f);
}
BENCHMARK(NamedMessageByText);

// Playing the first 2,000 frames of a recorded script of N one-frame entries, as a run does from
// its start: the cost per frame should not grow with N.
void ScriptPlayback(benchmark::State& state)
{
    const auto entries = static_cast<std::uint64_t>(state.range(0));
    Json frames = Json::array();
    // One entry per frame, even frames holding A and Space and odd ones W, so the held keys change
    // at each step.
    for (std::uint64_t i = 0; i < entries; ++i)
        frames.push_back({{"at", i}, {"hold", i % 2 ? Json::array({"W"}) : Json::array({"A", "Space"})}});
    InputScript script;
    std::string error;
    // An error set before the loop makes it run no iterations, so a script that failed to parse is
    // not timed.
    if (!script.Parse({{"frames", frames}}, &error))
        state.SkipWithError(error.c_str());
    for (auto _ : state) {
        // Each iteration starts again at frame 0 and makes 2,000 lookups whatever N is: the whole
        // script for 2,000 entries, the first hundredth for 200,000.
        for (std::uint64_t f = 0; f < 2000; ++f)
            benchmark::DoNotOptimize(script.At(f));
    }
    state.SetItemsProcessed(state.iterations() * 2000);
}
BENCHMARK(ScriptPlayback)->Arg(2000)->Arg(200000)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
