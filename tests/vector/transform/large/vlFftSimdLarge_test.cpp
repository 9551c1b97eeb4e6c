// The SIMD levels at the orders up to 26 that the default suite leaves out:
// each level against the double reference and the generic level (see
// DefaultSimdOrder), with SSE3 at 25 and SSSE3 at 26, whose rows are split
// again at depth 1.

#include <string>
#include <vector>

#include "FftTestSupport.h"
#include "vector/VectorTestSupport.h"

namespace ffttest {
namespace {

std::vector<int> LargeLevels(int order) {
    std::vector<int> levels;
    for (int level = VL_CPU_SSE; level < VL_CPU_VARIANT_COUNT; ++level) {
        if (level > vltest::HostMaxLevel()) continue;
        const bool wanted = order <= 24 ? !DefaultSimdOrder(level, order)
                                        : (order == 25 && level == VL_CPU_SSE3) || (order == 26 && level == VL_CPU_SSSE3);
        if (wanted) levels.push_back(level);
    }
    return levels;
}

class FftSimdLarge : public ::testing::TestWithParam<int> {};

TEST_P(FftSimdLarge, MatchesReferenceAndGeneric) {
    const std::vector<int> levels = LargeLevels(GetParam());
    if (levels.empty()) GTEST_SKIP() << "no SIMD level of this processor is left at this order";
    ExpectAgreement(GetParam(), levels);
}

INSTANTIATE_TEST_SUITE_P(Orders, FftSimdLarge, ::testing::Range(15, 27),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return "order" + std::to_string(info.param);
                         });

}  // namespace
}  // namespace ffttest
