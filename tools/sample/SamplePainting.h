#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// Small helpers for the sample's pictures: every picture is a function from a pixel to a colour, so
// that each one reads as a short description of what it shows.
namespace sample_paint {

using Rgb = std::array<uint8_t, 3>;
/// A pixel's colour; no colour means transparent.
using Painter = std::function<std::optional<Rgb>(int x, int y)>;

constexpr int kSpriteSize = 32;

/// A 32 x 32 sprite picture, 4 bytes per pixel as the sprite writer takes it.
std::vector<uint8_t> sprite(const Painter& paint);
/// An RGBA PNG file of `width` x `height` pixels.
std::string png(int width, int height, const Painter& paint);

bool inCircle(int x, int y, int cx, int cy, int radius);
bool inRect(int x, int y, int left, int top, int right, int bottom);
/// A repeatable value in 0..255 for a pixel, for speckles that look the same on every build.
int noise(int x, int y, int seed = 0);
/// `color` lighter (amount > 0) or darker (amount < 0), clamped.
Rgb shade(Rgb color, int amount);

} // namespace sample_paint
