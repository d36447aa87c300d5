#pragma once
// GLSL sources of the renderer's programs. Written in the common subset of GLSL 330 and
// GLSL ES 300: only the version line differs (see kGlslHeader in Shaders.cpp).

#include <string>

namespace fs::render::shaders {

/// The per-frame block shared by every world program (std140, binding point 0).
inline constexpr int kFrameBlockBinding = 0;

/// `defines` are lines like "#define PER_PIXEL\n" placed after the version line.
std::string WorldVertex(const std::string& defines);
std::string WorldFragment(const std::string& defines);
std::string SpriteVertex(const std::string& defines);
std::string SpriteFragment(const std::string& defines);
std::string LineVertex();
std::string LineFragment();
std::string Canvas2DVertex();
std::string Canvas2DFragment();
/// The world drawn below full size, brought up to the whole target (nearest: the texture's filter).
std::string UpscaleVertex();
std::string UpscaleFragment();

} // namespace fs::render::shaders
