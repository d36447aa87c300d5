#pragma once
/// The Recast and Detour libraries of the system are built with their internal checks on; a failed
/// one would abort the game. InstallLibraryChecks routes them to the log instead ("nav: internal
/// check failed ..."), once per place, and lets the library carry on as a release build would.

namespace fs {

/// Safe to call any number of times, from any thread.
void InstallLibraryChecks();

} // namespace fs
