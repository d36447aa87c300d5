#pragma once
/// Names and arguments of named messages and event-list calls.

#include "engine/core/Math.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

namespace fs {

class Component;
class GameObject;

/// The argument of a named message or an event-list call.
using MessageArg = std::variant<std::monostate, float, int, bool, Vec3, std::string, GameObject*>;

/// An interned message or operation name: compare and look up by number.
class MessageId
{
public:
    MessageId() = default;
    explicit MessageId(std::string_view name);
    std::uint32_t Value() const { return id_; }
    const std::string& Name() const;
    friend bool operator==(MessageId a, MessageId b) { return a.id_ == b.id_; }

private:
    std::uint32_t id_ = 0;
};

} // namespace fs
