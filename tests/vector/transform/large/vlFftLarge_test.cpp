// Orders 25..30 (order 25 of the generic level runs in the default suite): the
// plans' work-buffer sizes, and forward and inverse transforms of two tones
// checked against their closed-form spectrum and against the input after the
// round trip (ExpectTwoTonesForwardAndBack).

#include <string>
#include <tuple>

#include "FftTestSupport.h"
#include "vector/VectorTestSupport.h"

namespace ffttest {
namespace {

class FftLarge : public ::testing::TestWithParam<std::tuple<int, int>> {
protected:
    void SetUp() override {
        level_ = std::get<0>(GetParam());
        order_ = std::get<1>(GetParam());
        if (level_ > vltest::HostMaxLevel()) GTEST_SKIP() << "level not supported here";
        if (SharesBodiesWithLowerLevel(level_)) GTEST_SKIP() << "same bodies as a lower level";
        if (level_ == VL_CPU_GENERIC && order_ == 25) GTEST_SKIP() << "part of the default suite";
    }
    int level_ = 0, order_ = 0;
};

TEST_P(FftLarge, TwoTonesForwardAndBack) { ExpectTwoTonesForwardAndBack(level_, order_); }

std::string LargeName(const ::testing::TestParamInfo<std::tuple<int, int>>& info) {
    return std::string(vltest::LevelName(std::get<0>(info.param))) + "_order" +
           std::to_string(std::get<1>(info.param));
}

INSTANTIATE_TEST_SUITE_P(Orders, FftLarge,
                         ::testing::Combine(::testing::ValuesIn(DistinctLevels()),
                                            ::testing::Range(25, 31)),
                         LargeName);

}  // namespace
}  // namespace ffttest
