#pragma once
/// The profile commands for players and support ("--profile-show", "--profile-set").

#include <string>

namespace fs {

/// Every key of the profile at `path` with its unscrambled value, one "key=value" line each, in
/// record order. Control characters and '\' are escaped ("\n", "\t", "\\", "\x01") so that
/// every record stays on its line. When the file cannot be read, `*ok` is false and the text is
/// the reason.
std::string ProfileShow(const std::string& path, bool* ok);

/// Sets `key` to the string `value` in the profile at `path`, creating the profile if there is
/// none, and writes it back atomically. Refuses (false, `error` says why) an empty key or a
/// profile that exists but cannot be read, which is then left untouched.
bool ProfileSet(const std::string& path, const std::string& key, const std::string& value,
                std::string* error);

} // namespace fs
