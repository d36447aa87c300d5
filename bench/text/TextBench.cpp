// Shaping and layout cost of the texts the game shows every frame: a HUD counter label and a
// menu line, each through the layout cache (the usual case: the text did not change) and
// without it (the text changed: decode, bidi, shape, place; glyph images are in the atlas).

#include "engine/text/Text.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

namespace {

std::unique_ptr<fs::TextSystem> MakeText(bool cached)
{
    fs::TextSystemOptions options;
    options.layoutCacheCapacity = cached ? 256 : 0;
    std::string error;
    auto text = fs::TextSystem::Create(options, &error);
    if (!text)
        std::fprintf(stderr, "%s\n", error.c_str());
    return text;
}

constexpr const char* kHudLabel = "7<size=8> / 40";
constexpr const char* kMenuLine = "Screen resolution:   < 1920 x 1080 >  OK"; // 40 characters

void LayoutRich(benchmark::State& state, const char* markup, bool cached)
{
    auto text = MakeText(cached);
    if (!text) {
        state.SkipWithError("no text system");
        return;
    }
    fs::TextStyle style;
    style.size = 24;
    text->LayoutRich(markup, style); // glyph images made once, outside the timing
    for (auto _ : state) {
        fs::TextLayout layout = text->LayoutRich(markup, style);
        benchmark::DoNotOptimize(layout.quads.data());
    }
    state.counters["glyphs"] = static_cast<double>(text->LayoutRich(markup, style).glyphs.size());
}

void BM_HudLabelCached(benchmark::State& state)
{
    LayoutRich(state, kHudLabel, true);
}
void BM_HudLabelUncached(benchmark::State& state)
{
    LayoutRich(state, kHudLabel, false);
}
void BM_MenuLineCached(benchmark::State& state)
{
    LayoutRich(state, kMenuLine, true);
}
void BM_MenuLineUncached(benchmark::State& state)
{
    LayoutRich(state, kMenuLine, false);
}

// Right-to-left, Thai and CJK in one line: bidi runs and three fallback faces.
void BM_MixedScriptLineUncached(benchmark::State& state)
{
    LayoutRich(state, "عربى عربى عربى ภาษาไทย 中国语 简体字 1920", false);
}

BENCHMARK(BM_HudLabelCached);
BENCHMARK(BM_HudLabelUncached);
BENCHMARK(BM_MenuLineCached);
BENCHMARK(BM_MenuLineUncached);
BENCHMARK(BM_MixedScriptLineUncached);

} // namespace

BENCHMARK_MAIN();
