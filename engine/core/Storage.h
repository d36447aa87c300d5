#pragma once
/// Files in the persistent data folder. Files are replaced atomically: a temporary file is
/// written, flushed to disk and renamed over the old one, so a crash or power cut during a
/// write leaves either the old file or the new one, never a truncated one.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fs::Storage {

/// The persistent data folder, ending without a slash. Set once by the application (from
/// --data-dir or the per-user folder the platform gives); created if missing.
/// Returns false when the folder cannot be created.
bool SetDataDir(const std::string& dir);
const std::string& DataDir();

/// DataDir() + "/" + name.
std::string DataPath(const std::string& name);

bool FileExists(const std::string& path);

/// Reads a whole file. Refuses files larger than `maxBytes` (nullopt), so hostile input cannot
/// make us allocate without bound.
std::optional<std::vector<std::uint8_t>> ReadFile(const std::string& path, std::size_t maxBytes = 64u << 20);

/// Writes `bytes` to `path` atomically. On failure the old file (if any) is left untouched and
/// `error` says why.
bool WriteFileAtomic(const std::string& path, const std::vector<std::uint8_t>& bytes,
                     std::string* error = nullptr);
bool WriteFileAtomic(const std::string& path, const std::string& text, std::string* error = nullptr);

/// Creates and opens for writing a new file beside `path` under a fresh name ("path.tmp-ab12Cd"),
/// never through an existing file or link; returns the descriptor (-1 with errno on failure) and
/// sets `tempPath`. The caller renames it into place or unlinks it.
int CreateFresh(const std::string& path, std::string* tempPath);

/// Renames a damaged file out of the way ("name.damaged-1", "-2", ...) so it is kept, not lost.
/// Returns the new path, or an empty string when it could not be moved.
std::string SetAside(const std::string& path);

/// The full path of `assetPath` inside the content folder `contentDir`, or "" (with `why` set) when
/// the path is empty, absolute, uses backslashes, has an empty, "." or ".." part, or leads outside
/// the folder through links. Asset paths in level data are outside input: everything that opens a
/// content file goes through here.
std::string ResolveContentPath(const std::string& contentDir, const std::string& assetPath, std::string* why);
/// The same for a subsystem's loader: on failure `error` (when given) reads
/// "<subsystem>: path '<assetPath>': <why>".
std::string ResolveContentPath(const std::string& contentDir, const std::string& assetPath,
                               std::string_view subsystem, std::string* error);

/// Test hook: make the next atomic writes fail after writing `bytesBeforeFailure` bytes of the
/// temporary file, as a full disk or a crash half-way would. Negative turns it off.
void SimulateWriteFailure(long long bytesBeforeFailure);

} // namespace fs::Storage
