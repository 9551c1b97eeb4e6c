// LV_VECTOR_LEVEL lets a whole run use a lower level (for instance the FFT's
// generic bodies on an SSSE3 machine); it can never raise the level.

#include <gtest/gtest.h>

#include "vector/vlCore.h"

namespace {

// Each row holds the variable's text, the level already selected and the level that must come out.
// A known name in any letter case, or one digit from 0 to 4, yields the lower of the two levels:
// "2" over SSSE3 gives SSE2, while "ssse3" over SSE2 stays SSE2. Null, empty and unrecognised text
// such as "5", "03" or "sse " with its trailing blank keeps the selection.
TEST(ForcedLevel, ParsesNumbersAndNamesAndNeverRaises) {
    struct Case {
        const char* text;
        vlCpuVariant selected, expect;
    } cases[] = {
        {nullptr, VL_CPU_SSSE3, VL_CPU_SSSE3},  {"", VL_CPU_SSSE3, VL_CPU_SSSE3},
        {"0", VL_CPU_SSSE3, VL_CPU_GENERIC},    {"generic", VL_CPU_SSE3, VL_CPU_GENERIC},
        {"GENERIC", VL_CPU_SSE3, VL_CPU_GENERIC}, {"2", VL_CPU_SSSE3, VL_CPU_SSE2},
        {"sse", VL_CPU_SSSE3, VL_CPU_SSE},      {"Sse3", VL_CPU_SSSE3, VL_CPU_SSE3},
        {"ssse3", VL_CPU_SSE2, VL_CPU_SSE2},    {"4", VL_CPU_GENERIC, VL_CPU_GENERIC},
        {"5", VL_CPU_SSSE3, VL_CPU_SSSE3},      {"-1", VL_CPU_SSSE3, VL_CPU_SSSE3},
        {"sse4", VL_CPU_SSSE3, VL_CPU_SSSE3},   {"03", VL_CPU_SSSE3, VL_CPU_SSSE3},
        {"sse ", VL_CPU_SSSE3, VL_CPU_SSSE3},
    };
    for (const Case& c : cases)
        EXPECT_EQ(vlForcedCpuVariant(c.text, c.selected), c.expect) << (c.text ? c.text : "(null)");
}

TEST(ForcedLevel, SelectionReadsTheVariable) {
    // The active level is a global of the process, so it is put back at the end for tests that run
    // later.
    const int saved = vlActiveCpuVariant;
    setenv("LV_VECTOR_LEVEL", "generic", 1);
    vlSelectCpuVariant();
    EXPECT_EQ(vlActiveCpuVariant, VL_CPU_GENERIC);
    unsetenv("LV_VECTOR_LEVEL");
    // With the variable removed, a new selection must equal what CPUID detection alone reports.
    vlCpuVariant host = VL_CPU_GENERIC;
    vlSelectCpuVariantFrom(vlHostCpuidSource(), &host);
    vlSelectCpuVariant();
    EXPECT_EQ(vlActiveCpuVariant, host);
    vlActiveCpuVariant = saved;
}

}  // namespace
