#pragma once
/// Component and data types by the names level files use.

#include "engine/core/Component.h"
#include "engine/core/TypeInfo.h"

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace fs {

class TypeRegistry
{
public:
    /// The registry every loader reads. Filled at start-up, read-only afterwards.
    static TypeRegistry& Global();

    template <class T> TypeInfo<T>& Register(const char* name)
    {
        TypeInfo<T>& info = TypeOf<T>();
        info.name = name;
        types_[name] = &info;
        return info;
    }

    const TypeInfoBase* Find(std::string_view name) const
    {
        auto it = types_.find(std::string(name));
        return it == types_.end() ? nullptr : it->second;
    }

    const std::map<std::string, const TypeInfoBase*>& All() const { return types_; }

private:
    std::map<std::string, const TypeInfoBase*> types_;
};

} // namespace fs
