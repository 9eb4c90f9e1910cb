#pragma once

#include <cstdint>

namespace stdext {

/// A random integer in [min, max] from the process-wide generator (seeded once from the system's
/// random device). A reversed range is answered with min.
int32_t random_range(int32_t min, int32_t max);

} // namespace stdext
