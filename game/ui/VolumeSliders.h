#pragma once
// What the two volume-slider components share: finding the music player's source, starting the
// sliders at the stored volumes, and storing and applying a slider's new value.

#include "engine/core/Component.h"

namespace fs {
class AudioSource;
class Slider;
} // namespace fs

namespace volume_sliders {

/// The audio source of the object named "Audio Manager", or null.
fs::AudioSource* FindMusicSource(fs::Engine& engine);
/// Sets both sliders to the stored volumes (which fires their value-changed lists when the
/// value differs) and applies the stored effects volume; returns the music volume read.
float StartSliders(fs::Engine& engine, fs::Slider* music, fs::Slider* effects);
void MusicChanged(fs::Engine& engine, fs::Slider* music, fs::AudioSource* source);
void EffectsChanged(fs::Engine& engine, fs::Slider* effects);

} // namespace volume_sliders
