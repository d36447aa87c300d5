#include "engine/audio/ContentPath.h"

#include <filesystem>

namespace fs::audio {

std::string ResolveContentPath(const std::string& contentDir, const std::string& relativePath,
                               std::string* error)
{
    auto fail = [&](const std::string& why) {
        if (error)
            *error = "audio: path '" + relativePath + "' " + why;
        return std::string();
    };
    if (relativePath.empty())
        return fail("is empty");
    if (relativePath.find('\0') != std::string::npos)
        return fail("holds a NUL byte");
    const std::filesystem::path rel(relativePath);
    if (rel.is_absolute() || rel.has_root_name() || rel.has_root_directory())
        return fail("must be relative to the content folder");
    for (const auto& part : rel)
        if (part == "..")
            return fail("must not contain '..'");
    std::error_code ec;
    const auto root = std::filesystem::weakly_canonical(contentDir, ec);
    if (ec)
        return fail("cannot be checked: content folder '" + contentDir + "' is unreadable");
    const auto full = std::filesystem::weakly_canonical(root / rel, ec);
    if (ec)
        return fail("cannot be resolved");
    const std::string rootText = root.string();
    const std::string fullText = full.string();
    if (fullText.size() <= rootText.size() || fullText.compare(0, rootText.size(), rootText) != 0 ||
        (rootText.back() != '/' && fullText[rootText.size()] != '/'))
        return fail("leaves the content folder");
    return fullText;
}

} // namespace fs::audio
