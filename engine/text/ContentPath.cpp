/*
 * Resolves a content path through Storage and, on failure, prefixes the reason with the text
 * module's name and the path asked for.
 */
#include "engine/text/ContentPath.h"

#include "engine/core/Storage.h"

namespace fs::text {

std::string ResolveContentPath(const std::string& contentDir, const std::string& relativePath,
                               std::string* error)
{
    std::string why;
    std::string full = Storage::ResolveContentPath(contentDir, relativePath, &why);
    if (full.empty() && error)
        *error = "text: path '" + relativePath + "': " + why;
    return full;
}

} // namespace fs::text
