/*
 * Loads and saves input bindings as JSON. Reading goes through a copy: the JSON must load and then
 * parse before the copy is moved into the caller's object, so a failure at either stage leaves
 * that object as it was.
 */
#include "engine/core/BindingsFile.h"

#include "engine/core/Assets.h"
#include "engine/core/JsonDocument.h"
#include "engine/core/Log.h"
#include "engine/core/Storage.h"

namespace fs::BindingsFile {

ReadResult Read(const std::string& path, const std::string& display, InputBindings& bindings,
                bool setAsideWhenRefused)
{
    if (!Storage::FileExists(path))
        return ReadResult::Missing;
    JsonDocument doc;
    LoadErrors errors;
    std::string error;
    // Parse fills this copy, so an entry rejected halfway through a file cannot leave the live
    // bindings partly changed.
    InputBindings read = bindings;
    if (!ReadJsonFile(path, display, doc, errors))
        error = errors.empty() ? display + ": cannot be read" : errors.front().ToString();
    else if (!read.Parse(doc.Root(), &error))
        error = display + ": " + error;
    if (error.empty()) {
        bindings = std::move(read);
        return ReadResult::Read;
    }
    std::string aside = setAsideWhenRefused ? Storage::SetAside(path) : "";
    // `aside` is empty both when no renaming was asked for and when SetAside returned no name; the
    // log then leaves that part out.
    Log::Warning("input: " + error + (aside.empty() ? "" : "; kept as " + aside) +
                 "; keeping the other bindings");
    return ReadResult::Refused;
}

bool Write(const std::string& path, const InputBindings& bindings, std::string* error)
{
    return Storage::WriteFileAtomic(path, bindings.ToJson().dump(2) + "\n", error);
}

} // namespace fs::BindingsFile
