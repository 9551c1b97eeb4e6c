// Plan creation and release: statuses and their order, the header fields,
// work-buffer sizes, table alignment, failing allocations.

#include <cmath>
#include <cstring>
#include <vector>

#include "FftTestSupport.h"
#include "vector/VectorTestSupport.h"

namespace ffttest {
namespace {

// Checks how FFT plans are created, described and released, mostly once per CPU level through the
// level's own function table. The Plan helper builds a plan for tests that only read its header
// and tables, while tests of failure, release and entry points call create and free themselves. A
// scoped FailingAllocator counts allocations or makes a chosen one fail, so a test can show that a
// refused or failed call leaves no block behind. Out parameters are preset to recognisable values,
// which exposes a write on an error path.
class FftPlan : public FftLevelTest {};

TEST_P(FftPlan, CreateReportsArgumentFaultsInOrder) {
    const auto create = bodies().create;
    // A marker address that is compared and never dereferenced. It is set once, before the loop,
    // so a write by any refused call shows up in the comparison that follows it.
    vlFftPlan* plan = reinterpret_cast<vlFftPlan*>(0x1234);
    struct Case {
        bool nullOut;
        int order, scaling;
        vlStatus status;
    } cases[] = {
        {true, 5, VL_FFT_SCALE_NONE, VL_ERR_NULL_POINTER},
        {true, 31, 3, VL_ERR_NULL_POINTER},  // null out pointer before a bad order
        {false, -1, VL_FFT_SCALE_NONE, VL_ERR_FFT_ORDER},
        {false, 31, VL_FFT_SCALE_NONE, VL_ERR_FFT_ORDER},
        {false, 31, 3, VL_ERR_FFT_ORDER},  // a bad order before a bad scaling
        {false, 4, 0, VL_ERR_FFT_SCALING},
        {false, 4, 3, VL_ERR_FFT_SCALING},
        {false, 4, 16, VL_ERR_FFT_SCALING},
        {false, 0, -2, VL_ERR_FFT_SCALING},
    };
    for (const Case& c : cases) {
        // The limit is far above what these calls could request, so this allocator only counts and
        // fails nothing.
        FailingAllocator counting(1 << 30);
        EXPECT_EQ(create(c.nullOut ? nullptr : &plan, c.order, c.scaling, 0), c.status)
            << "order " << c.order << ", scaling " << c.scaling;
        EXPECT_EQ(plan, reinterpret_cast<vlFftPlan*>(0x1234)) << "out pointer written";
        EXPECT_EQ(counting.allocations(), 0) << "allocated before refusing";
    }
}

TEST_P(FftPlan, HeaderFieldsPerScaling) {
    for (int order : {0, 1, 3, 4, 10, 11, 13, 20}) {
        // A power of two up to 2^20 is exact in a float, and so is its reciprocal, which lets the
        // scale be compared with plain equality below.
        const float n = std::ldexp(1.0f, order);
        struct Case {
            int scaling, fwd, inv;
            float scale;
        } cases[] = {
            {VL_FFT_SCALE_FORWARD, 1, 0, 1.0f / n},
            {VL_FFT_SCALE_INVERSE, 0, 1, 1.0f / n},
            {VL_FFT_SCALE_SQRT, 1, 1, static_cast<float>(1.0 / std::sqrt(static_cast<double>(n)))},
            {VL_FFT_SCALE_NONE, 0, 0, 0.0f},
        };
        for (const Case& c : cases) {
            // The hint is offset by 1000 so that it cannot equal the order; a plan that mixed up
            // the two fields would fail.
            Plan plan(level(), order, c.scaling, 1000 + order);
            ASSERT_EQ(plan.status(), VL_OK);
            EXPECT_EQ(*reinterpret_cast<const I32*>(plan.get()), VL_FFT_PLAN_ID) << "id is the first word";
            EXPECT_EQ(plan->order, order);
            EXPECT_EQ(plan->forwardScaled, c.fwd);
            EXPECT_EQ(plan->inverseScaled, c.inv);
            EXPECT_EQ(plan->scale, c.scale) << "order " << order << ", scaling " << c.scaling;
            EXPECT_EQ(plan->hint, 1000 + order);
            EXPECT_EQ(plan->ownsBlock, 1);
            EXPECT_EQ(plan->variant, level());
        }
    }
    // A literal check that does not rest on the formula above: for two points the factor is
    // 1/sqrt(2), which rounds to this float.
    Plan one(level(), 1, VL_FFT_SCALE_SQRT);
    EXPECT_EQ(one->scale, 0.70710677f);
}

TEST_P(FftPlan, SmallOrdersHaveNoTables) {
    for (int order = 0; order <= 3; ++order) {
        Plan plan(level(), order, VL_FFT_SCALE_INVERSE);
        ASSERT_EQ(plan.status(), VL_OK);
        EXPECT_EQ(plan->bitReversalTable, nullptr);
        EXPECT_EQ(plan->twiddleTable, nullptr);
        EXPECT_EQ(plan->workBufferBytes, 0u);
        // Starts nonzero so that the 0 expected below has to be written by the call.
        size_t bytes = 99;
        EXPECT_EQ(vlFftGetWorkBufferSize_CF32(plan.get(), &bytes), VL_OK);
        EXPECT_EQ(bytes, 0u);
    }
}

TEST_P(FftPlan, EveryTableOnA32ByteBoundary) {
    for (int order : {4, 7, 10, 11, 12, 13, 17, 21, 22, 23}) {
        Plan plan(level(), order, VL_FFT_SCALE_INVERSE);
        ASSERT_EQ(plan.status(), VL_OK);
        const void* tables[] = {plan.get(), plan->bitReversalTable, plan->twiddleTable,
                                plan->auxTwiddleTable, plan->columnTwiddles[0], plan->columnTwiddles[1],
                                plan->columnTwiddles[2], plan->blockTwiddles[0], plan->blockTwiddles[1],
                                plan->blockTwiddles[2]};
        // A null pointer also passes the modulo test, so a table that an order does not have is
        // accepted here. The two tables required from order 4 on are therefore checked against
        // null separately.
        for (const void* t : tables)
            EXPECT_EQ(reinterpret_cast<uintptr_t>(t) % 32, 0u) << "order " << order;
        EXPECT_NE(plan->bitReversalTable, nullptr);
        EXPECT_NE(plan->twiddleTable, nullptr);
    }
}

// The swap-pair table of order 4 (b = 2 bits): pair (1, 2), then 0, then the
// self-reversed 3, then 0.
TEST_P(FftPlan, BitReversalTableOfOrderFour) {
    Plan plan(level(), 4, VL_FFT_SCALE_NONE);
    ASSERT_EQ(plan.status(), VL_OK);
    if (level() == VL_CPU_GENERIC) {
        // Entries are four times the point index: the pair (1, 2) is stored as 4, 8 and the
        // self-reversed 3 as 12. With two bits, 01 and 10 swap, while 11 stays in place.
        const U32 expect[5] = {4, 8, 0, 12, 0};
        EXPECT_EQ(std::memcmp(plan->bitReversalTable, expect, sizeof expect), 0);
    }
}

// Generic: 0 up to order 12, then the largest 32 * 2^a of the split levels
// (32768 at orders 20 and 30, 8192 at 23). Plans above order 20 are built by
// the order-25 test below and under the large label.
TEST(FftPlanGeneric, WorkBufferBytesForEveryOrder) {
    for (int order = 0; order <= 30; ++order) {
        size_t planBytes = 0, scratch = 0, work = 1;
        ASSERT_EQ(vlFftGetPlanSizes_CF32_Generic(order, VL_FFT_SCALE_INVERSE, 0, &planBytes, &scratch, &work),
                  VL_OK);
        const size_t expect = ExpectedWorkBufferBytes(0, order);
        EXPECT_EQ(work, expect) << "order " << order;
        // Scratch is needed exactly above order 10, the same limit that decides how many
        // allocations FailedAllocationLeavesNothing makes fail.
        EXPECT_EQ(scratch > 0, order > 10) << "order " << order;
        if (order <= 20) {
            Plan plan(0, order, VL_FFT_SCALE_INVERSE);
            ASSERT_EQ(plan.status(), VL_OK);
            EXPECT_EQ(plan->workBufferBytes, expect);
            size_t bytes = 0;
            ASSERT_EQ(vlFftGetWorkBufferSize_CF32(plan.get(), &bytes), VL_OK);
            // The reported size has 32 bytes to spare, enough to move any caller pointer up to a
            // 32-byte boundary and still have workBufferBytes left. When no buffer is needed the
            // answer stays 0, not 32.
            EXPECT_EQ(bytes, expect ? expect + 32 : 0);
        }
    }
    // Sizes are size_t: an order-30 plan holds 2^30 block twiddles (8 GiB).
    size_t planBytes = 0, scratch = 0, work = 0;
    ASSERT_EQ(vlFftGetPlanSizes_CF32_Generic(30, VL_FFT_SCALE_NONE, 0, &planBytes, &scratch, &work), VL_OK);
    // 2^30 twiddles of 8 bytes are already 2^33 bytes, and the header and other tables come on
    // top, hence strictly greater.
    EXPECT_GT(planBytes, static_cast<size_t>(8) << 30);
}

// The largest order whose transforms belong to the default suite (the plan
// and the data take about 600 MB; orders 26..30 run under the large label).
TEST(FftPlanGeneric, OrderTwentyFiveTwoTones) { ExpectTwoTonesForwardAndBack(VL_CPU_GENERIC, 25); }

TEST(FftPlanGeneric, SizingChecks) {
    size_t a, b, c;
    // Each call drops one fault from the previous one: bad order, null pointer and bad scaling,
    // then the last two, then scaling alone. The order is thus checked before the pointers,
    // whereas create checks its out pointer first.
    EXPECT_EQ(vlFftGetPlanSizes_CF32_Generic(31, 3, 0, nullptr, &b, &c), VL_ERR_FFT_ORDER);
    EXPECT_EQ(vlFftGetPlanSizes_CF32_Generic(5, 3, 0, nullptr, &b, &c), VL_ERR_NULL_POINTER);
    EXPECT_EQ(vlFftGetPlanSizes_CF32_Generic(5, 3, 0, &a, &b, &c), VL_ERR_FFT_SCALING);
}

TEST_P(FftPlan, FreeChecksAndReleases) {
    const auto free = bodies().free;
    EXPECT_EQ(free(nullptr), VL_ERR_NULL_POINTER);
    // A hand-made block whose first word is not the plan id: refused, not freed.
    alignas(32) U8 fake[sizeof(vlFftPlan)];
    std::memset(fake, 0, sizeof fake);
    reinterpret_cast<vlFftPlan*>(fake)->id = 7;
    // Marks the block as owned, so that only the wrong id can be the reason for the refusal.
    reinterpret_cast<vlFftPlan*>(fake)->ownsBlock = 1;
    {
        FailingAllocator counting(1 << 30);
        EXPECT_EQ(free(reinterpret_cast<vlFftPlan*>(fake)), VL_ERR_NOT_FFT_PLAN);
        EXPECT_EQ(reinterpret_cast<vlFftPlan*>(fake)->id, 7);
    }
    // A real plan: freed, every block returned.
    FailingAllocator counting(1 << 30);
    vlFftPlan* plan = nullptr;
    ASSERT_EQ(bodies().create(&plan, 13, VL_FFT_SCALE_INVERSE, 0), VL_OK);
    // Order 13 allocates the plan block and a scratch buffer; one live block means that only the
    // plan remains.
    EXPECT_EQ(counting.live(), 1) << "the scratch buffer is freed after building";
    EXPECT_EQ(free(plan), VL_OK);
    EXPECT_EQ(counting.live(), 0);
}

TEST_P(FftPlan, FailedAllocationLeavesNothing) {
    for (int order : {0, 4, 10, 11, 13}) {
        // Fail the plan block, then (above order 10) the scratch buffer.
        const int steps = order > 10 ? 2 : 1;
        // With failAt 1 the plan block is obtained and the scratch buffer fails, so a live count
        // of 0 shows that create gave the block back.
        for (int failAt = 0; failAt < steps; ++failAt) {
            FailingAllocator failing(failAt);
            vlFftPlan* plan = reinterpret_cast<vlFftPlan*>(0x1234);
            EXPECT_EQ(bodies().create(&plan, order, VL_FFT_SCALE_INVERSE, 0), VL_ERR_NO_MEMORY)
                << "order " << order << ", failing allocation " << failAt;
            EXPECT_EQ(plan, reinterpret_cast<vlFftPlan*>(0x1234));
            EXPECT_EQ(failing.live(), 0) << "order " << order << ", failing allocation " << failAt;
        }
    }
}

TEST(FftWorkBufferSize, Checks) {
    size_t bytes = 5;
    EXPECT_EQ(vlFftGetWorkBufferSize_CF32(nullptr, &bytes), VL_ERR_NULL_POINTER);
    Plan plan(0, 13, VL_FFT_SCALE_NONE);
    EXPECT_EQ(vlFftGetWorkBufferSize_CF32(plan.get(), nullptr), VL_ERR_NULL_POINTER);
    // Zeroed, so its id word is 0 and does not match a plan's.
    alignas(32) U8 fake[sizeof(vlFftPlan)] = {};
    EXPECT_EQ(vlFftGetWorkBufferSize_CF32(reinterpret_cast<vlFftPlan*>(fake), &bytes), VL_ERR_NOT_FFT_PLAN);
    EXPECT_EQ(bytes, 5u);
}

// The entry points reach the active level's bodies; before selection that is
// the generic level.
TEST(FftEntryPoints, CreateTransformFree) {
    vlFftPlan* plan = nullptr;
    ASSERT_EQ(vlFftCreatePlan_CF32(&plan, 2, VL_FFT_SCALE_NONE, 2), VL_OK);
    // One turn of a complex exponential over four points. The forward transform gathers it in bin
    // 1: 1*1 + i*(-i) + (-1)*(-1) + (-i)*i = 4. Neither direction is scaled, so the inverse
    // returns the input times 4.
    CF32 x[4] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};
    ASSERT_EQ(vlFftForward_CF32_InPlace(x, plan, nullptr), VL_OK);
    EXPECT_EQ(x[1].re, 4.0f);
    ASSERT_EQ(vlFftInverse_CF32_InPlace(x, plan, nullptr), VL_OK);  // (4, 4i, -4, -4i)
    EXPECT_EQ(x[0].re, 4.0f);
    EXPECT_EQ(x[1].im, 4.0f);
    EXPECT_EQ(vlFftFreePlan_CF32(plan), VL_OK);
}

FFT_INSTANTIATE_LEVELS(FftPlan);

}  // namespace
}  // namespace ffttest
