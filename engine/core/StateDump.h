#pragma once
/// The state dump: every object with every component field, and every class-wide field, as JSON:
/// {"frame": N, "time": {...}, "timeScale": x, "scene": {...},
///  "classes": {"DynamicCrosshair": {"spread": ...}},
///  "objects": [{"path": ..., "name": ..., "tag": ..., "layer": ..., "active": ...,
///               "position": [x, y, z], "rotation": [x, y, z, w], "localPosition": [...],
///               "components": [{"type": ..., "enabled": ..., "fields": {...}}]}]}
/// References are written as paths. The same run gives the same bytes.

#include "engine/core/JsonDocument.h"

#include <string>

namespace fs {

class Engine;

Json DumpState(Engine& engine);
bool WriteStateDump(Engine& engine, const std::string& path, std::string* error);

} // namespace fs
