/*
 * Copies SDL's preferred locales into strings, in SDL's order, joining a country with an
 * underscore when given.
 */
#include "engine/platform/Locale.h"

#include <SDL.h>

namespace fs {

std::vector<std::string> PreferredLocales()
{
    std::vector<std::string> out;
    SDL_Locale* locales = SDL_GetPreferredLocales();
    if (!locales)
        return out;
    // The array ends with an entry whose language is null.
    for (SDL_Locale* l = locales; l->language; ++l) {
        std::string name = l->language;
        if (l->country)
            name += std::string("_") + l->country;
        out.push_back(name);
    }
    SDL_free(locales);
    return out;
}

} // namespace fs
