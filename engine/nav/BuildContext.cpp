/*
 * Holds the first error text until it is taken; taking it empties the slot, so the next error can
 * be stored.
 */
#include "engine/nav/BuildContext.h"

#include <algorithm>

namespace fs {

std::string BuildContext::TakeError()
{
    std::string e;
    e.swap(firstError);
    return e;
}

void BuildContext::doLog(const rcLogCategory category, const char* msg, const int len)
{
    if (category != RC_LOG_ERROR || !firstError.empty() || !msg || len <= 0)
        return;
    firstError.assign(msg, static_cast<std::size_t>(std::min(len, 300)));
}

} // namespace fs
