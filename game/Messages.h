#pragma once

// The game's named messages, in one place: a sender and a handler's table both use these, so a
// misspelt name is a compile error rather than a message that silently reaches nobody.
namespace fs::msg {

inline constexpr const char* TakeDamage = "TakeDamage";         ///< float damage
inline constexpr const char* ExplosionBlood = "ExplosionBlood"; ///< no argument
inline constexpr const char* HiddenShot = "HiddenShot";         ///< Vec3 shooter position
inline constexpr const char* Interaction = "Interaction";       ///< no argument
inline constexpr const char* EnemyHit =
    "EnemyHit"; ///< float damage from a homing missile; the player takes it

} // namespace fs::msg
