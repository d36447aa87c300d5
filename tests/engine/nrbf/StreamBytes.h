#pragma once
// Builds MS-NRBF bytes by hand for tests: little-endian integers, LengthPrefixedStrings and the
// few records every test stream needs. Record type codes are written out where a test checks
// the layout, so the expectations do not lean on the code under test.

#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

namespace fs::nrbf::test {

struct StreamBytes
{
    std::vector<std::uint8_t> bytes;

    StreamBytes& U8(std::uint8_t v)
    {
        bytes.push_back(v);
        return *this;
    }
    StreamBytes& LE(std::uint64_t v, int size)
    {
        for (int i = 0; i < size; ++i)
            bytes.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
        return *this;
    }
    StreamBytes& I32(std::int32_t v) { return LE(static_cast<std::uint32_t>(v), 4); }
    StreamBytes& Raw(std::initializer_list<std::uint8_t> raw)
    {
        bytes.insert(bytes.end(), raw);
        return *this;
    }
    /// LengthPrefixedString: 7-bit length groups, low first, high bit "more follows".
    StreamBytes& Str(std::string_view text)
    {
        std::size_t n = text.size();
        do {
            std::uint8_t low = n & 0x7F;
            n >>= 7;
            U8(n ? (low | 0x80) : low);
        } while (n);
        bytes.insert(bytes.end(), text.begin(), text.end());
        return *this;
    }

    StreamBytes& Header(std::int32_t rootId) { return U8(0x00).I32(rootId).I32(-1).I32(1).I32(0); }
    StreamBytes& Library(std::int32_t id, std::string_view name) { return U8(0x0C).I32(id).Str(name); }
    StreamBytes& String(std::int32_t id, std::string_view text) { return U8(0x06).I32(id).Str(text); }
    StreamBytes& Ref(std::int32_t id) { return U8(0x09).I32(id); }
    StreamBytes& Null() { return U8(0x0A); }
    StreamBytes& End() { return U8(0x0B); }

    std::size_t Size() const { return bytes.size(); }
};

} // namespace fs::nrbf::test
