/*
 * Counts the reported problems per kind and logs the first of each; later ones only raise the
 * count.
 */
#include "engine/physics/Warnings.h"

#include "engine/core/Log.h"

#include <string>

namespace fs::physics {

void Warnings::Report(Warning kind, std::string_view message)
{
    if (counts[int(kind)]++ > 0)
        return;
    std::string line = "physics: ";
    line += message;
    line += " (further problems of this kind are not logged)";
    Log::Warning(line);
}

} // namespace fs::physics
