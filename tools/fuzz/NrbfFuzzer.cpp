// libFuzzer target for the MS-NRBF reader and the profile codec on top of it.
//
// Besides "no crash, no sanitizer report, bounded memory" it checks what must hold for any
// input: a refusal says why; whatever the reader accepts the writer can write, and that stream
// reads back and writes to the same bytes; whatever the profile codec accepts survives a round
// trip unchanged.

#include "engine/nrbf/Nrbf.h"
#include "game/save/ProfileCodec.h"

#include <cstdio>
#include <cstdlib>

namespace {

[[noreturn]] void Broken(const char* what, const std::string& detail)
{
    std::fprintf(stderr, "nrbf fuzzer: %s: %s\n", what, detail.c_str());
    std::abort();
}

void CheckStream(std::span<const std::uint8_t> input)
{
    std::string error;
    std::optional<fs::nrbf::Graph> graph = fs::nrbf::Read(input, &error);
    if (!graph) {
        if (error.empty())
            Broken("refused without a reason", "");
        return;
    }
    std::optional<std::vector<std::uint8_t>> first = fs::nrbf::Write(*graph, &error);
    if (!first)
        Broken("the writer refused a graph the reader accepted", error);
    std::optional<fs::nrbf::Graph> again = fs::nrbf::Read(*first, &error);
    if (!again)
        Broken("the reader refused the writer's stream", error);
    std::optional<std::vector<std::uint8_t>> second = fs::nrbf::Write(*again, &error);
    if (!second || *second != *first)
        Broken("writing what was read back changed the stream", error);
}

void CheckProfile(std::span<const std::uint8_t> input)
{
    std::string error;
    std::optional<fs::TinyData> data = fs::ProfileCodec::Decode(input, &error);
    if (!data) {
        if (error.empty())
            Broken("profile refused without a reason", "");
        return;
    }
    std::optional<fs::TinyData> back = fs::ProfileCodec::Decode(fs::ProfileCodec::Encode(*data), &error);
    if (!back)
        Broken("the profile codec refused its own stream", error);
    bool same = back->itemsVersion == data->itemsVersion && back->items.size() == data->items.size();
    for (std::size_t i = 0; same && i < data->items.size(); ++i)
        same = back->items[i].Key == data->items[i].Key && back->items[i].Value == data->items[i].Value;
    if (!same)
        Broken("a profile changed in a round trip", "");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::span<const std::uint8_t> input(data, size);
    CheckStream(input);
    CheckProfile(input);
    return 0;
}
