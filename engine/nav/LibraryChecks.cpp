#include "engine/nav/LibraryChecks.h"

#include "engine/core/Log.h"

#include <mutex>
#include <set>
#include <string>
#include <utility>

// The libraries declare these hooks only when their headers are read without NDEBUG, which our
// builds define; the functions themselves are always in the shared libraries.
typedef void(dtAssertFailFunc)(const char* expression, const char* file, int line);
void dtAssertFailSetCustom(dtAssertFailFunc* assertFailFunc);
typedef void(rcAssertFailFunc)(const char* expression, const char* file, int line);
void rcAssertFailSetCustom(rcAssertFailFunc* assertFailFunc);

namespace fs {

namespace {
std::mutex& ReportedMutex()
{
    static std::mutex m;
    return m;
}

void ReportFailedCheck(const char* expression, const char* file, int line)
{
    std::lock_guard<std::mutex> lock(ReportedMutex());
    static std::set<std::pair<std::string, int>> reported;
    std::string where = file ? file : "?";
    if (!reported.emplace(where, line).second)
        return;
    Log::Warning("nav: internal check failed in the navigation library (" + where + ":" +
                 std::to_string(line) + ": " + (expression ? expression : "?") + ")");
}
} // namespace

void InstallLibraryChecks()
{
    static std::once_flag once;
    std::call_once(once, [] {
        dtAssertFailSetCustom(&ReportFailedCheck);
        rcAssertFailSetCustom(&ReportFailedCheck);
    });
}

} // namespace fs
