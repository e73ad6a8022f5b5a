#include "recording/trackinfo.h"

#include <ctime>

namespace quendel {

std::uint64_t hostTimeNanos()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return std::uint64_t(now.tv_sec) * 1'000'000'000ull + std::uint64_t(now.tv_nsec);
}

} // namespace quendel
