#pragma once

#include <cstdint>
#include <string>
#include <vector>

/// Writes bitmap-font fixtures: a glyph sheet as PNG bytes and the font description text. Separate code
/// from the font reader, so that one mistake is not made twice.
namespace FontWriter {

/// A sheet of 16 cells of `cell` x `cell` pixels per row for the bytes 32 to 255. Every byte from 33 to
/// 126 is an opaque white block `glyphWidth` columns wide (byte 'i' 2 wide), full cell height; the rest
/// is transparent.
std::vector<uint8_t> glyphSheetPng(int cell = 8, int glyphWidth = 6);

/// The ".qvfont" text of a font; `extra` lines (already indented) are added to the "Font" node.
std::string description(const std::string& name, const std::string& texture, int cell = 8,
                        const std::vector<std::string>& extra = {});

} // namespace FontWriter
