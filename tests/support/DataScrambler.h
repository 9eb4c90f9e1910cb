#pragma once

#include <string>

/// Scrambles a data file as the client's files are shipped: byte by byte with the key byte of its
/// absolute position from the project's key table. Deliberately not the reader's block-wise code.
std::string scrambleDataFile(std::string bytes);
