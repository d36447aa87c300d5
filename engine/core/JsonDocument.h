#pragma once
/// A JSON file read for the loaders: the parsed value plus the line on which every value starts,
/// so that errors can name file and line. Comments (// and /* */) are allowed, for level makers.

#include <nlohmann/json.hpp>

#include <string>
#include <unordered_map>

namespace fs {

using Json = nlohmann::json;

class JsonDocument
{
public:
    /// Arrays and objects nest at most this deep; a deeper file is refused before it is built.
    static constexpr int kMaxDepth = 128;

    /// Parses `text`. On a syntax error, a number beyond a double's range or nesting deeper than
    /// kMaxDepth returns false and sets `error` to "line L, column C: why". Never throws.
    bool Parse(const std::string& text, std::string* error);

    const Json& Root() const { return root_; }
    Json& Root() { return root_; }

    /// Line (1-based) of the value at a JSON pointer such as "/objects/2/components/0/speed",
    /// or of its nearest ancestor that has one; 0 when unknown.
    int LineOf(const std::string& pointer) const;

private:
    Json root_;
    std::unordered_map<std::string, int> lines_;
};

/// Appends one step to a JSON pointer ("~" and "/" escaped as the pointer syntax wants).
std::string JsonPointerAppend(const std::string& pointer, const std::string& key);
std::string JsonPointerAppend(const std::string& pointer, std::size_t index);

} // namespace fs
