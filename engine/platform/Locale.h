#pragma once
/// The languages the player's system asks for, most preferred first, as locale names ("de_AT",
/// "ja", "zh_TW"). On desktops these come from the environment (LANGUAGE, LC_ALL, LC_MESSAGES,
/// LANG), on phones from the system settings. Empty when the system says nothing.

#include <string>
#include <vector>

namespace fs {

std::vector<std::string> PreferredLocales();

} // namespace fs
