#pragma once
/// The profile's bytes: one MS-NRBF stream whose root is the TinyData record.
///
///   TinyData (a class of the game's library)      "items": reference to the list
///   System.Collections.Generic.List`1[[TinySaveData, <library>]] (a system class)
///                                                 "_items": TinySaveData[] with spare null slots
///                                                 "_size": Int32, the number of records
///                                                 "_version": Int32, the list's change counter
///   TinySaveData (a class of the game's library)  "<Key>k__BackingField": String, in clear
///                                                 "<Value>k__BackingField": String, scrambled
///
/// Decoding accepts any conforming writer's stream of that layout: other library names, classes
/// in a namespace, records in any order, references forward and back, any spare capacity,
/// shared strings. Only the first "_size" entries of "_items" count.

#include "game/save/TinyData.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace fs {

class ProfileCodec
{
public:
    /// The game's code library as the profile names it.
    static constexpr const char* kLibraryName =
        "Flatshot, Version=1.0.0.0, Culture=neutral, PublicKeyToken=null";

    /// The stream for `state`; "_items" has the capacity .NET's list would have (0, 4, 8, 16...).
    static std::vector<std::uint8_t> Encode(const TinyData& state);

    /// The store a stream holds. nullopt, with the reason in `error`, for anything that is not a
    /// well-formed stream of the layout above. A stream whose root is null is an empty store.
    /// Bytes after the stream's end are ignored; `trailing` (when given) says how many there were.
    static std::optional<TinyData> Decode(std::span<const std::uint8_t> bytes, std::string* error = nullptr,
                                          std::size_t* trailing = nullptr);
};

} // namespace fs
