#pragma once
/// Bindings files: the game's own (content/config/input.json) and the player's (input.json in the
/// data folder, which the settings' Controls page writes). Both are read over what is bound
/// already, so the player's file needs only what differs.
///
/// A damaged file, or one of a shape this game does not read, changes nothing: the bindings read
/// so far are kept and one warning is logged ("input: PATH: why; kept as PATH.damaged-1; keeping
/// the other bindings"). The player's file is also renamed aside, so the next start does not
/// meet it again and nothing the player wrote is lost.

#include "engine/core/Input.h"

#include <string>

namespace fs::BindingsFile {

enum class ReadResult
{
    Missing, ///< no file: nothing changed
    Read,    ///< read over `bindings`
    Refused, ///< damaged or of another shape: nothing changed, logged (and set aside if asked)
};

/// Reads `path` over `bindings`; `display` names the file in the log line.
ReadResult Read(const std::string& path, const std::string& display, InputBindings& bindings,
                bool setAsideWhenRefused);

/// Writes every binding (InputBindings::ToJson) to `path` atomically; false with `error` set
/// when it could not (the old file is then left as it was).
bool Write(const std::string& path, const InputBindings& bindings, std::string* error = nullptr);

} // namespace fs::BindingsFile
