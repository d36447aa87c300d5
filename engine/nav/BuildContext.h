#pragma once
/// The Recast context of one build thread: keeps the first error Recast reports so the builder can
/// say why a tile failed. Recast reports through virtual calls on it; nothing else is recorded.

#include <Recast.h>

#include <string>

namespace fs {

class BuildContext : public rcContext
{
public:
    BuildContext() : rcContext(true) {}

    /// The first error message since the last TakeError, or "".
    std::string TakeError();

protected:
    void doLog(const rcLogCategory category, const char* msg, const int len) override;

private:
    std::string firstError;
};

} // namespace fs
