#pragma once
// The reference part of docs/levels.md: every component a level file may name, with its fields
// and their defaults, printed as Markdown from the type registry's field tables (so the guide
// never drifts from the code).

#include <string>

namespace fs::app {

/// Markdown for every registered component type, in name order. Types must be registered.
std::string FieldDocMarkdown();

} // namespace fs::app
