#pragma once
/// Warnings about bad input, each kind logged once per world so that a script repeating a bad
/// call every frame does not flood the log.

#include <cstdint>
#include <string_view>

namespace fs::physics {

enum class Warning : std::uint8_t
{
    StaleId,
    BadShape,
    BadPose,
    BadMesh,
    BadLayer,
    BadVelocity,
    BadQuery,
    BadStep,
    BadMotor,
    WrongKind,
    TooManyBodies,
    BadSetting,
};

class Warnings
{
public:
    /// Logs "physics: <message>" the first time a kind is seen.
    void Report(Warning kind, std::string_view message);
    /// How many problems of this kind were reported (logged or not).
    std::uint32_t Count(Warning kind) const { return counts[int(kind)]; }

private:
    std::uint32_t counts[16] = {};
};

} // namespace fs::physics
