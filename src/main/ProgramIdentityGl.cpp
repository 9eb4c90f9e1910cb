/*
 * Supplies the long program name for executables that list this source.
 */
#include "ProgramIdentity.h"

const std::string_view ProgramIdentity::kLongName = "Velmora (OpenGL)";
