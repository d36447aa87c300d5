/*
 * Sends messages to up to three sinks held in one shared state: stderr, a log file and a listener.
 * Write serves whichever are active, while Detail reaches the file alone. OpenFile and CloseFile
 * swap the file under both of them.
 */
#include "engine/core/Log.h"

#include "engine/core/Storage.h"

#include <cstdio>
#include <iostream>
#include <unistd.h>

namespace fs::Log {

namespace {
struct LogState
{
    std::FILE* file = nullptr;
    bool echo = true;
    std::function<void(Level, std::string_view)> listener;
};

LogState& State()
{
    // Built on first use, so logging also works from static initialisers in other files.
    static LogState state;
    return state;
}

const char* Prefix(Level level)
{
    switch (level) {
    case Level::Warning:
        return "warning: ";
    case Level::Error:
        return "error: ";
    default:
        return "";
    }
}
} // namespace

void Write(Level level, std::string_view line)
{
    LogState& s = State();
    if (s.echo) {
        std::cerr << Prefix(level) << line << '\n';
    }
    if (s.file) {
        // A string_view need not end in a null, so its length goes in as the precision.
        std::fprintf(s.file, "%s%.*s\n", Prefix(level), static_cast<int>(line.size()), line.data());
        std::fflush(s.file);
    }
    if (s.listener)
        s.listener(level, line);
}

void Detail(std::string_view line)
{
    if (std::FILE* f = State().file) {
        std::fprintf(f, "%.*s\n", static_cast<int>(line.size()), line.data());
        std::fflush(f);
    }
}

bool OpenFile(const std::string& filePath)
{
    // The old log closes first, so a failed open leaves no log file at all.
    CloseFile();
    // A fresh file renamed over the old log: whatever lies at the name (a link to another file,
    // a second hard link) is replaced, never followed or truncated.
    std::string temp;
    int fd = Storage::CreateFresh(filePath, &temp);
    if (fd < 0)
        return false;
    if (std::rename(temp.c_str(), filePath.c_str()) != 0) {
        ::close(fd);
        ::unlink(temp.c_str());
        return false;
    }
    // On success the stream owns fd and fclose releases it; only a failed fdopen leaves it to be
    // closed here.
    State().file = ::fdopen(fd, "w");
    if (!State().file)
        ::close(fd);
    return State().file != nullptr;
}

void CloseFile()
{
    if (State().file) {
        std::fclose(State().file);
        State().file = nullptr;
    }
}

void SetEcho(bool echo)
{
    State().echo = echo;
}

void SetListener(std::function<void(Level, std::string_view)> listener)
{
    State().listener = std::move(listener);
}

} // namespace fs::Log
