#pragma once
/// The JSON value type by name only, for headers that pass values by reference: it keeps the JSON
/// library itself (a heavy header) out of every file that includes them. Files that build, read or
/// compare values include engine/core/JsonDocument.h.

#include <nlohmann/json_fwd.hpp>

namespace fs {

using Json = nlohmann::json;

} // namespace fs
