#pragma once

/// Makes the framework visible to scripts: its singleton tables, classes and global functions, in
/// one fixed order. Runs once, right after the Lua state is made and before any script.
void registerFrameworkLuaApi();
