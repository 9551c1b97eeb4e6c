#pragma once
// How many buffers and objects the signal containers' allocator hands out
// during a call on this thread (through its failure seam, which counts them).

#include "signal/CKSignalAlloc.h"

#include <functional>

namespace lvtest {

inline int AllocationsOf(const std::function<void()>& call)
{
    constexpr int kPlenty = 1 << 30;
    cksignal::gFailAllocationAfter = kPlenty;
    try {
        call();
    } catch (...) {
        cksignal::gFailAllocationAfter = 0;
        throw;
    }
    const int made = kPlenty - cksignal::gFailAllocationAfter;
    cksignal::gFailAllocationAfter = 0;
    return made;
}

} // namespace lvtest
