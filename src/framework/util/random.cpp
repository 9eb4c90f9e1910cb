#include "framework/util/random.h"

#include <random>

namespace stdext {

int32_t random_range(int32_t min, int32_t max)
{
    static std::mt19937 generator{std::random_device{}()};
    static std::uniform_int_distribution<int32_t> distribution(0, 2147483647);
    if (max <= min)
        return min;
    // The modulo reduction is kept on purpose: animation phases rely on this exact sequence shape.
    const int64_t span = int64_t(max) - int64_t(min) + 1;
    return int32_t(int64_t(min) + distribution(generator) % span);
}

} // namespace stdext
