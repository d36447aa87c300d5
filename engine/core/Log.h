#pragma once
/// The information log: one line per message, to stderr and to a log file in the data folder.
///
/// The game's own fixed lines ("Here", "Get to Main Menu", ...) go out as they stand; engine
/// diagnostics carry a subsystem tag ("physics: ...", "nav: ...").

#include <functional>
#include <string>
#include <string_view>

namespace fs::Log {

enum class Level
{
    Info,
    Warning,
    Error
};

/// Writes one line. Safe to call before Open: it then goes to stderr only.
void Write(Level level, std::string_view line);

inline void Info(std::string_view line)
{
    Write(Level::Info, line);
}
inline void Warning(std::string_view line)
{
    Write(Level::Warning, line);
}
inline void Error(std::string_view line)
{
    Write(Level::Error, line);
}

/// Writes one line to the log file only (not to stderr, not to the listener): what a player's bug
/// report needs and a player at the console does not (versions, scene loads, caches used).
void Detail(std::string_view line);

/// Also appends every line to `filePath` (created or truncated). Returns false if it cannot be opened.
bool OpenFile(const std::string& filePath);
void CloseFile();

/// Turns stderr output on or off (tests silence it); the file and the listener still get every line.
void SetEcho(bool echo);

/// One listener sees every line as written (tests use it to check the game's log lines).
/// Pass an empty function to remove it.
void SetListener(std::function<void(Level, std::string_view)> listener);

} // namespace fs::Log
