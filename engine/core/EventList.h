#pragma once
/// Event lists: calls bound in level data (target object, operation by name, optional argument)
/// plus listeners added at run time, all invoked together, in order.

#include "engine/core/MessageArg.h"
#include "engine/core/Ref.h"

#include <functional>
#include <string>
#include <vector>

namespace fs {

struct EventCall
{
    Ref<GameObject> target;
    /// Component type name; empty = every component of the target that has the operation
    /// (and the object's own operations, such as "SetActive").
    std::string component;
    std::string method;
    /// The authored argument; when empty, the argument given to Invoke is passed on.
    MessageArg arg;
};

class EventList
{
public:
    std::vector<EventCall> calls;

    /// Calls every bound operation, then every listener.
    void Invoke(const MessageArg& dynamicArg = {}) const;
    void AddListener(std::function<void(const MessageArg&)> listener)
    {
        listeners_.push_back(std::move(listener));
    }
    void RemoveAllListeners() { listeners_.clear(); }
    bool Empty() const { return calls.empty() && listeners_.empty(); }

private:
    std::vector<std::function<void(const MessageArg&)>> listeners_;
};

} // namespace fs
