#include "playback/CKLVActivePlots.h"

#include <atomic>
#include <cstdint>

namespace {

// One bit per PlotType; the ids are small.
std::atomic<uint32_t> gActive{0};

uint32_t Bit(int plot)
{
    return plot > 0 && plot < 32 ? 1u << plot : 0u;
}

} // namespace

bool CKLVActivePlots::IsActive(int plot)
{
    const uint32_t bit = Bit(plot);
    // Acquire pairs with the publishing read-modify-write, so whoever sees a
    // plot go inactive also sees the window state its owner changed first.
    return bit != 0 && (gActive.load(std::memory_order_acquire) & bit) != 0;
}

void CKLVActivePlots::Publish(int plot, bool active)
{
    if (active)
        gActive.fetch_or(Bit(plot));
    else
        gActive.fetch_and(~Bit(plot));
}

void CKLVActivePlots::Withdraw(std::initializer_list<int> plots)
{
    for (int plot : plots)
        Publish(plot, false);
}
