#pragma once
// Asset paths from level data must stay inside the content folder.

#include <string>

namespace fs::audio {

/// The full path of `relativePath` inside `contentDir`, or "" with `error` set when the path is
/// empty, absolute, has a ".." part, or (through links) ends up outside the folder.
std::string ResolveContentPath(const std::string& contentDir, const std::string& relativePath,
                               std::string* error);

} // namespace fs::audio
