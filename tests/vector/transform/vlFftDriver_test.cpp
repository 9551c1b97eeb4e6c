// The transform drivers: argument checks and their order, the work buffer
// (caller's or own, never written past workBufferBytes), in place versus out of
// place, and one plan shared by several threads.

#include <cstring>
#include <thread>
#include <vector>

#include "FftTestSupport.h"
#include "vector/VectorTestSupport.h"

namespace ffttest {
namespace {

class FftDriver : public FftLevelTest {};

bool SameBits(const std::vector<CF32>& a, const std::vector<CF32>& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(CF32)) == 0;
}

TEST_P(FftDriver, ChecksInOrderAndWritesNothingOnError) {
    Plan plan(level(), 13, VL_FFT_SCALE_INVERSE);
    ASSERT_EQ(plan.status(), VL_OK);
    const std::vector<CF32> x = RandomSignal(8192, 1);
    std::vector<CF32> y = x, z = x;
    alignas(32) U8 fake[sizeof(vlFftPlan)];
    std::memcpy(fake, plan.get(), sizeof fake);
    reinterpret_cast<vlFftPlan*>(fake)->id = 0;
    const vlFftPlan* fakePlan = reinterpret_cast<vlFftPlan*>(fake);

    for (bool inv : {false, true}) {
        const auto inPlace = inv ? bodies().inverseInPlace : bodies().forwardInPlace;
        const auto driver = inv ? bodies().inverse : bodies().forward;
        EXPECT_EQ(inPlace(y.data(), nullptr, nullptr), VL_ERR_NULL_POINTER);
        EXPECT_EQ(inPlace(nullptr, nullptr, nullptr), VL_ERR_NULL_POINTER);
        EXPECT_EQ(inPlace(y.data(), fakePlan, nullptr), VL_ERR_NOT_FFT_PLAN);
        EXPECT_EQ(inPlace(nullptr, fakePlan, nullptr), VL_ERR_NOT_FFT_PLAN) << "plan before data";
        EXPECT_EQ(inPlace(nullptr, plan.get(), nullptr), VL_ERR_NULL_POINTER);
        EXPECT_EQ(driver(nullptr, z.data(), plan.get(), nullptr), VL_ERR_NULL_POINTER);
        EXPECT_EQ(driver(y.data(), nullptr, plan.get(), nullptr), VL_ERR_NULL_POINTER);
        EXPECT_EQ(driver(y.data(), z.data(), fakePlan, nullptr), VL_ERR_NOT_FFT_PLAN);
        // A plan built by another level has tables this level cannot read.
        std::memcpy(fake, plan.get(), sizeof fake);
        reinterpret_cast<vlFftPlan*>(fake)->variant = (level() + 1) % VL_CPU_VARIANT_COUNT;
        EXPECT_EQ(inPlace(y.data(), fakePlan, nullptr), VL_ERR_NOT_FFT_PLAN);
        reinterpret_cast<vlFftPlan*>(fake)->id = 0;
        {
            FailingAllocator failing(0);  // no work buffer given, none to be had
            EXPECT_EQ(inPlace(y.data(), plan.get(), nullptr), VL_ERR_NO_MEMORY);
            EXPECT_EQ(driver(y.data(), z.data(), plan.get(), nullptr), VL_ERR_NO_MEMORY);
            EXPECT_EQ(failing.live(), 0);
        }
        EXPECT_TRUE(SameBits(y, x));
        EXPECT_TRUE(SameBits(z, x));
    }
}

// Up to order 12 the generic transforms need no work buffer; from 13 they
// allocate one only when the caller gives none.
TEST_P(FftDriver, AllocatesOnlyWithoutCallerBuffer) {
    for (int order : {0, 3, 4, 10, 11, 12, 13, 16, 19}) {
        Plan plan(level(), order, VL_FFT_SCALE_INVERSE);
        ASSERT_EQ(plan.status(), VL_OK);
        size_t bytes = 0;
        ASSERT_EQ(vlFftGetWorkBufferSize_CF32(plan.get(), &bytes), VL_OK);
        std::vector<U8> work(bytes + 1);
        std::vector<CF32> y = RandomSignal(static_cast<size_t>(1) << order, order);
        FailingAllocator counting(1 << 30);
        ASSERT_EQ(bodies().forwardInPlace(y.data(), plan.get(), work.data()), VL_OK);
        EXPECT_EQ(counting.allocations(), 0) << "order " << order << " with a caller buffer";
        ASSERT_EQ(bodies().inverseInPlace(y.data(), plan.get(), nullptr), VL_OK);
        EXPECT_EQ(counting.allocations(), plan->workBufferBytes > 0 ? 1 : 0) << "order " << order;
        EXPECT_EQ(counting.live(), 0);
    }
}

// Same bits in place and out of place, with and without a caller buffer; the
// caller buffer is written only in workBufferBytes from its first 32-byte
// boundary, and a separate source is left alone.
TEST_P(FftDriver, InPlaceOutOfPlaceAndWorkBufferAgree) {
    for (int order : {1, 3, 4, 5, 10, 11, 12, 13, 15, 19, 21}) {
        const size_t n = static_cast<size_t>(1) << order;
        Plan plan(level(), order, VL_FFT_SCALE_SQRT);
        ASSERT_EQ(plan.status(), VL_OK);
        const std::vector<CF32> x = RandomSignal(n, 40 + order);
        size_t bytes = 0;
        ASSERT_EQ(vlFftGetWorkBufferSize_CF32(plan.get(), &bytes), VL_OK);
        for (bool inv : {false, true}) {
            const auto inPlace = inv ? bodies().inverseInPlace : bodies().forwardInPlace;
            const auto driver = inv ? bodies().inverse : bodies().forward;
            std::vector<CF32> own = x;
            ASSERT_EQ(inPlace(own.data(), plan.get(), nullptr), VL_OK);

            for (size_t offset : {0, 8, 13, 31}) {
                if (order > 13 && offset != 13) continue;
                vltest::GuardedBuffer work(bytes > 0 ? bytes : 64, offset, 3);
                std::vector<CF32> given = x;
                ASSERT_EQ(inPlace(given.data(), plan.get(), work.data()), VL_OK);
                EXPECT_TRUE(SameBits(given, own)) << "order " << order << ", caller buffer at " << offset;
                EXPECT_TRUE(work.GuardsIntact());
                // Only [aligned start, aligned start + workBufferBytes) may change.
                const size_t skip = static_cast<size_t>(vlFftAlignUp32(work.data()) - work.data());
                for (size_t i = 0; i < work.size(); ++i) {
                    if (i >= skip && i < skip + plan->workBufferBytes) continue;
                    ASSERT_EQ(work.data()[i], work.original(i))
                        << "order " << order << ": byte " << i << " of the caller buffer written";
                }
            }
            std::vector<CF32> src = x, dst(n);
            ASSERT_EQ(driver(src.data(), dst.data(), plan.get(), nullptr), VL_OK);
            EXPECT_TRUE(SameBits(dst, own)) << "order " << order << " out of place";
            EXPECT_TRUE(SameBits(src, x)) << "order " << order << ": source written";
        }
    }
}

// One plan, four threads, each on its own data (and its own or no work
// buffer): every thread gets the single-threaded result.
TEST_P(FftDriver, OnePlanServesSeveralThreads) {
    for (int order : {10, 13, 20}) {
        const size_t n = static_cast<size_t>(1) << order;
        Plan plan(level(), order, VL_FFT_SCALE_INVERSE);
        ASSERT_EQ(plan.status(), VL_OK);
        constexpr int kThreads = 4;
        std::vector<std::vector<CF32>> expect(kThreads), got(kThreads);
        for (int t = 0; t < kThreads; ++t) {
            expect[t] = RandomSignal(n, 60 + t);
            got[t] = expect[t];
            ASSERT_EQ(bodies().forwardInPlace(expect[t].data(), plan.get(), nullptr), VL_OK);
            ASSERT_EQ(bodies().inverseInPlace(expect[t].data(), plan.get(), nullptr), VL_OK);
        }
        size_t bytes = 0;
        ASSERT_EQ(vlFftGetWorkBufferSize_CF32(plan.get(), &bytes), VL_OK);
        std::vector<vlStatus> status(kThreads, VL_OK);
        std::vector<std::thread> threads;
        const auto b = bodies();
        for (int t = 0; t < kThreads; ++t)
            threads.emplace_back([&, t] {
                std::vector<U8> work(bytes + 1);
                U8* w = (t % 2) ? work.data() : nullptr;
                for (int rep = 0; rep < 3 && status[t] == VL_OK; ++rep) {
                    if (rep > 0) got[t] = RandomSignal(n, 60 + t);
                    status[t] = b.forwardInPlace(got[t].data(), plan.get(), w);
                    if (status[t] == VL_OK) status[t] = b.inverseInPlace(got[t].data(), plan.get(), w);
                }
            });
        for (auto& th : threads) th.join();
        for (int t = 0; t < kThreads; ++t) {
            EXPECT_EQ(status[t], VL_OK);
            EXPECT_TRUE(SameBits(got[t], expect[t])) << "thread " << t << ", order " << order;
        }
    }
}

FFT_INSTANTIATE_LEVELS(FftDriver);

}  // namespace
}  // namespace ffttest
