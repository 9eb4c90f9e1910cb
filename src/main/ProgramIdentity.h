#pragma once

#include <string_view>

/// Who this program says it is. The long name differs per executable and is chosen by the
/// executable's source list; everything else is shared.
namespace ProgramIdentity {

extern const std::string_view kLongName;

inline constexpr std::string_view kCompactName = "velmora";
inline constexpr int kVersionMajor = 19;
inline constexpr int kVersionSeason = 1;
inline constexpr int kVersionPatch = 6;
inline constexpr std::string_view kBuildCommit = "dde80718";
inline constexpr std::string_view kReleaseName = "v19s2-prod-test";
inline constexpr std::string_view kBuildTag = "velmora-build:19.1.6:dde80718";
inline constexpr std::string_view kAllocator = "Default";
inline constexpr std::string_view kLuaVersion = "LuaJIT 2.1.0-beta3";

inline constexpr std::string_view kWorkDirMarker = "Velmora.spr";
inline constexpr std::string_view kDataPack = "Velmora.bin";
inline constexpr std::string_view kModulesPack = "Velmora.mod";
inline constexpr std::string_view kSettingsFile = "/config.qvml";
inline constexpr std::string_view kCursorsFile = "/cursors/cursors";
inline constexpr std::string_view kStylesModule = "client_styles";

} // namespace ProgramIdentity
