#pragma once
// What the reader and the writer agree on about primitive values.

#include "engine/nrbf/Nrbf.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace fs::nrbf::detail {

/// A PrimitiveTypeEnumeration code this format allows for values (1..16 without 4).
bool IsPrimitiveCode(std::uint8_t code);
bool IsBinaryTypeCode(std::uint8_t code);

/// Bytes on the wire; 0 for the variable-length Char (UTF-8) and Decimal (LengthPrefixedString).
std::size_t FixedSize(PrimitiveType type);

/// The invariant text .NET writes for a Decimal: optional '-', digits, optional '.' and digits.
bool IsDecimalText(std::string_view text);

/// Empty when `value` is one this format can carry, else why not.
std::string CheckPrimitive(const Primitive& value);

const char* Name(PrimitiveType type);
const char* Name(BinaryType type);

} // namespace fs::nrbf::detail
