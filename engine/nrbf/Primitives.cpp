/*
 * Decides which type codes and primitive values of the format are acceptable, and supplies the
 * names used in error messages. The code predicates take a raw byte, so a caller can test it
 * before casting it to an enum. CheckPrimitive builds on the rest: it tests the type code, then
 * handles Decimal by its text, then applies range and width rules to the bits. No function keeps
 * state.
 */
#include "engine/nrbf/Primitives.h"

namespace fs::nrbf::detail {

bool IsPrimitiveCode(std::uint8_t code)
{
    return code >= 1 && code <= 16 && code != 4;
}

// Codes start at 0, so an unsigned byte needs only the upper bound.
bool IsBinaryTypeCode(std::uint8_t code)
{
    return code <= 7;
}

// Callers must allow for the 0: StreamReader::Elements raises it to 1 before dividing, and
// CheckPrimitive skips its width test.
std::size_t FixedSize(PrimitiveType type)
{
    switch (type) {
    case PrimitiveType::Boolean:
    case PrimitiveType::Byte:
    case PrimitiveType::SByte:
        return 1;
    case PrimitiveType::Int16:
    case PrimitiveType::UInt16:
        return 2;
    case PrimitiveType::Int32:
    case PrimitiveType::UInt32:
    case PrimitiveType::Single:
        return 4;
    case PrimitiveType::Int64:
    case PrimitiveType::UInt64:
    case PrimitiveType::Double:
    case PrimitiveType::TimeSpan:
    case PrimitiveType::DateTime:
        return 8;
    case PrimitiveType::Char:
    case PrimitiveType::Decimal:
        return 0;
    }
    return 0;
}

// One index walks over the sign, the digits and the fraction. "-12.50" passes, while "1.", ".5",
// "+1" and "1e5" fail.
bool IsDecimalText(std::string_view text)
{
    // A Decimal has at most 29 significant digits and a scale of at most 28, so 64 characters is
    // more than any writer produces.
    if (text.empty() || text.size() > 64)
        return false;
    std::size_t i = 0;
    if (text[i] == '-')
        ++i;
    auto digits = [&] {
        std::size_t start = i;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9')
            ++i;
        return i > start;
    };
    if (!digits())
        return false;
    if (i < text.size() && text[i] == '.') {
        ++i;
        if (!digits())
            return false;
    }
    // Anything left after the number, such as a space or an exponent, makes the text invalid.
    return i == text.size();
}

std::string CheckPrimitive(const Primitive& value)
{
    if (!IsPrimitiveCode(static_cast<std::uint8_t>(value.type)))
        return "primitive type code " + std::to_string(static_cast<int>(value.type)) +
               " is not one of the format's";
    // A Decimal lives in its text alone, so its bits must be 0. For the other types the text must
    // be empty.
    if (value.type == PrimitiveType::Decimal) {
        if (value.bits != 0 || !IsDecimalText(value.decimal))
            return "Decimal text '" + value.decimal + "' is not a decimal number";
        return {};
    }
    if (!value.decimal.empty())
        return std::string(Name(value.type)) + " value carries Decimal text";
    if (value.type == PrimitiveType::Boolean && value.bits > 1)
        return "Boolean value " + std::to_string(value.bits) + " is neither 0 nor 1";
    // Char travels as UTF-8, which has no valid form for a lone surrogate.
    if (value.type == PrimitiveType::Char &&
        (value.bits > 0xFFFF || (value.bits >= 0xD800 && value.bits <= 0xDFFF)))
        return "Char value " + std::to_string(value.bits) +
               " is not a UTF-16 code unit outside the surrogates";
    // Eight-byte types are left out because shifting a 64-bit value by 64 is undefined, and they
    // have no spare bits anyway. Negative values must not be sign-extended: an Int16 of -1 is
    // 0xFFFF, which shifted by 16 gives 0 and passes, while 0xFFFFFFFF leaves 0xFFFF and is
    // refused.
    std::size_t size = FixedSize(value.type);
    if (size > 0 && size < 8 && (value.bits >> (8 * size)) != 0)
        return std::string(Name(value.type)) + " value has bits beyond its " + std::to_string(size) +
               " bytes";
    return {};
}

const char* Name(PrimitiveType type)
{
    switch (type) {
    case PrimitiveType::Boolean:
        return "Boolean";
    case PrimitiveType::Byte:
        return "Byte";
    case PrimitiveType::Char:
        return "Char";
    case PrimitiveType::Decimal:
        return "Decimal";
    case PrimitiveType::Double:
        return "Double";
    case PrimitiveType::Int16:
        return "Int16";
    case PrimitiveType::Int32:
        return "Int32";
    case PrimitiveType::Int64:
        return "Int64";
    case PrimitiveType::SByte:
        return "SByte";
    case PrimitiveType::Single:
        return "Single";
    case PrimitiveType::TimeSpan:
        return "TimeSpan";
    case PrimitiveType::DateTime:
        return "DateTime";
    case PrimitiveType::UInt16:
        return "UInt16";
    case PrimitiveType::UInt32:
        return "UInt32";
    case PrimitiveType::UInt64:
        return "UInt64";
    }
    // Reached when the value matches no enumerator, as a cast from a raw byte can produce.
    return "unknown primitive";
}

const char* Name(BinaryType type)
{
    switch (type) {
    case BinaryType::Primitive:
        return "Primitive";
    case BinaryType::String:
        return "String";
    case BinaryType::Object:
        return "Object";
    case BinaryType::SystemClass:
        return "SystemClass";
    case BinaryType::Class:
        return "Class";
    case BinaryType::ObjectArray:
        return "ObjectArray";
    case BinaryType::StringArray:
        return "StringArray";
    case BinaryType::PrimitiveArray:
        return "PrimitiveArray";
    }
    return "unknown type";
}

} // namespace fs::nrbf::detail
