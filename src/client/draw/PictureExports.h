#pragma once

#include <memory>
#include <string>

class Image;
class ThingType;

// Developer tools that write pictures of thing types as PNG files into the write directory: a
// path that would leave it is refused by the resource manager, and nothing is written there.

/// A still picture of a look: its first group with every addon row, facing south (the third pattern
/// column, or the last when there are fewer), tinted with the outfit colours of the four indexes.
/// Null for the null type and a type without sprites.
std::shared_ptr<Image> getOutfitImage(const ThingType& type, int head, int body, int legs, int feet);

/// Writes the sprites of a type in one of five layouts: 0 a sheet of every sprite at `path`; 1 and 2
/// one picture per frame of the moving (every phase) or idle (first phase) pictures under
/// "outfits_animated/<id>/" or "outfits_idle/<id>/"; 3 all layers of the first frame as
/// "items/<path>.png"; 4 the look of `getOutfitImage` at `path`. Answers the number of files written,
/// 0 for another kind or a type without sprites; throws stdext::exception when a file can't be written.
int exportImage(const ThingType& type, const std::string& path, int kind, int head, int body, int legs, int feet);

/// Renders creature looks, each fitted into a 64 x 64 box with its id below, onto sheets of 8 x 46
/// looks saved as "<folder>/outfit_sheets/outfit_sheet_<n>.png". `ids` is a comma-separated list of
/// creature ids (every creature when empty). Answers the number of looks written; a failure is
/// logged and answers 0.
int exportOutfitSheet(const std::string& folder, const std::string& ids, int head, int body, int legs, int feet);
