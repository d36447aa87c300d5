/*
 * Passes path checks on to Storage and puts the audio prefix and the offending path in front of
 * its reason when it refuses.
 */
#include "engine/audio/ContentPath.h"

#include "engine/core/Storage.h"

namespace fs::audio {

std::string ResolveContentPath(const std::string& contentDir, const std::string& relativePath,
                               std::string* error)
{
    std::string why;
    std::string full = Storage::ResolveContentPath(contentDir, relativePath, &why);
    if (full.empty() && error)
        *error = "audio: path '" + relativePath + "': " + why;
    return full;
}

} // namespace fs::audio
