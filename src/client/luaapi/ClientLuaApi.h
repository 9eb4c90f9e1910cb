#pragma once

/// Makes the game visible to scripts: its singleton tables, classes and global functions, in one
/// fixed order. Runs once, after the framework's registration and before any module script.
void registerClientLuaApi();
