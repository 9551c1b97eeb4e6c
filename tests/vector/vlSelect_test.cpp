// Processor identification and level selection, replayed from invented CPUID
// registers; and what the host processor selects.

#include <gtest/gtest.h>

#include <iostream>
#include <vector>

#include "vector/VectorTestSupport.h"
#include "vector/vlCore.h"

namespace {

using vltest::FakeCpu;

constexpr U32 MMX = FakeCpu::kMmx, SSE = FakeCpu::kSse, SSE2 = FakeCpu::kSse2, HTT = FakeCpu::kHtt;
constexpr U32 SSE3 = FakeCpu::kSse3, SSSE3 = FakeCpu::kSsse3;
// HTT is left out, so a row that needs it must add it. Family15Sse2 sets two logical processors
// without the bit and still expects type code 6; with the bit, the same count gives 7.
constexpr U32 UPTO_SSE2 = MMX | SSE | SSE2;

// One row ties a fake processor to the three results of selection. `code` is what the registers
// alone lead to, while `level` is the final answer after the code has been mapped and then limited
// by the feature bits, so the two columns can disagree with the plain mapping.
struct SelectionCase {
    const char* name;
    FakeCpu cpu;
    int code;
    int level;
    vlStatus status;
};

FakeCpu Intel(int family, U32 edx, U32 ecx = 0) { return FakeCpu::Intel(family, edx, ecx); }
// Keeps family 15, as in many Intel rows, so that the vendor string alone accounts for a different
// result: with SSE3 and no 64-bit flag, Intel gives code 8 and this processor gives 66. Each row
// built from it also expects the "not identified" status, even when a level above 0 is chosen.
FakeCpu Other(U32 edx, U32 ecx = 0) {
    FakeCpu cpu;
    cpu.Vendor("AuthenticAMD").Family(15).Features(edx, ecx);
    return cpu;
}

// Neighbouring rows differ in one input to pin each threshold. With SSSE3, two cores give code 33
// and three give 34; a processor without leaf 4 data counts as having one core and gets 33. Code 7
// needs both the HTT bit and more than one logical processor. In the cap rows, code 67 maps to
// level 4, but without SSE3 the level drops to 2, because a gap in the chain of features stops the
// climb.
std::vector<SelectionCase> Cases() {
    const vlStatus OK = VL_OK, NOT_ID = VL_WARN_CPU_NOT_IDENTIFIED;
    return {
        {"NoCpuid", FakeCpu(Intel(6, UPTO_SSE2, SSE3 | SSSE3)).NoCpuid(), 0, 0, NOT_ID},
        {"Family5Mmx", Intel(5, MMX), 2, 0, OK},
        {"Family5Plain", Intel(5, 0), 1, 0, OK},
        {"Family6Ssse3FourCores", Intel(6, UPTO_SSE2, SSE3 | SSSE3).Cores(4), 34, 4, OK},
        {"Family6Ssse3ThreeCores", Intel(6, UPTO_SSE2, SSE3 | SSSE3).Cores(3), 34, 4, OK},
        {"Family6Ssse3TwoCores", Intel(6, UPTO_SSE2, SSE3 | SSSE3).Cores(2), 33, 4, OK},
        {"Family6Ssse3NoLeaf4", Intel(6, UPTO_SSE2, SSE3 | SSSE3), 33, 4, OK},
        {"Family6Sse3OneCore", Intel(6, UPTO_SSE2, SSE3).Cores(1), 10, 3, OK},
        {"Family6Sse3TwoCores", Intel(6, UPTO_SSE2, SSE3).Cores(2), 11, 3, OK},
        {"Family6Sse2", Intel(6, UPTO_SSE2), 9, 2, OK},
        {"Family6Sse", Intel(6, MMX | SSE), 5, 1, OK},
        {"Family6MmxOnly", Intel(6, MMX), 4, 0, OK},
        {"Family6Plain", Intel(6, 0), 3, 0, OK},
        {"Family7WithSse", Intel(7, MMX | SSE), 16, 1, OK},
        {"Family15NoSse2", Intel(15, MMX | SSE), 17, 1, OK},
        {"Family15Sse3No64", Intel(15, UPTO_SSE2, SSE3).Intel64(false), 8, 3, OK},
        {"Family15Sse3No64NoExtLeaf", Intel(15, UPTO_SSE2, SSE3), 8, 3, OK},
        {"Family15Sse3With64", Intel(15, UPTO_SSE2, SSE3).Intel64(true), 32, 3, OK},
        {"Family15Ssse3FourCores", Intel(15, UPTO_SSE2, SSE3 | SSSE3).Intel64(true).Cores(4), 34, 4, OK},
        {"Family15Ssse3OneCore", Intel(15, UPTO_SSE2, SSE3 | SSSE3).Intel64(true).Cores(1), 33, 4, OK},
        {"Family15Sse2Hyperthreaded", Intel(15, UPTO_SSE2 | HTT).LogicalPerPackage(2), 7, 2, OK},
        {"Family15Sse2HttOneLogical", Intel(15, UPTO_SSE2 | HTT).LogicalPerPackage(1), 6, 2, OK},
        {"Family15Sse2", Intel(15, UPTO_SSE2).LogicalPerPackage(2), 6, 2, OK},
        {"IntelOtherFamilySse3", Intel(4, UPTO_SSE2, SSE3), 66, 3, OK},
        {"IntelOtherFamilyPlain", Intel(4, 0), 0, 0, OK},
        {"OtherVendorSsse3FourCores", Other(UPTO_SSE2, SSE3 | SSSE3).Cores(4), 34, 4, NOT_ID},
        {"OtherVendorSsse3TwoCores", Other(UPTO_SSE2, SSE3 | SSSE3).Cores(2), 33, 4, NOT_ID},
        {"OtherVendorSse3", Other(UPTO_SSE2, SSE3), 66, 3, NOT_ID},
        {"OtherVendorSse2", Other(UPTO_SSE2), 65, 2, NOT_ID},
        {"OtherVendorSse", Other(MMX | SSE), 64, 1, NOT_ID},
        {"OtherVendorPlain", Other(MMX), 0, 0, NOT_ID},
        // The type code names a level the feature bits do not allow: the level
        // is capped by what the processor reports.
        {"CapFamily15Ssse3WithoutSse3", Intel(15, UPTO_SSE2, SSSE3), 67, 2, OK},
        {"CapFamily6Ssse3WithoutSse3", Intel(6, UPTO_SSE2, SSSE3).Cores(2), 33, 2, OK},
        {"CapFamily7WithoutSse", Intel(7, MMX), 16, 0, OK},
        {"CapFamily15WithoutSse", Intel(15, MMX), 17, 0, OK},
        {"CapOtherVendorSsse3Only", Other(MMX | SSE, SSSE3), 33, 1, NOT_ID},
        {"CapOtherVendorSse3WithoutSse2", Other(MMX | SSE, SSE3), 66, 1, NOT_ID},
    };
}

TEST(VectorSelection, TypeCodeLevelAndStatusForEveryRule) {
    for (const SelectionCase& c : Cases()) {
        // Adds the row's name to a failure message; without it a mismatch would show only two
        // numbers.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(vlDetectCpuTypeFrom(&c.cpu), c.code);
        // Starts at -1, which is no level, so a selection that returns without writing its result
        // fails the comparison below, even in rows that expect level 0.
        vlCpuVariant level = -1;
        EXPECT_EQ(vlSelectCpuVariantFrom(&c.cpu, &level), c.status);
        EXPECT_EQ(level, c.level);
    }
}

TEST(VectorSelection, TypeCodeToLevelMapping) {
    // These lists name the codes with a level above 0. Code 35 is covered only here, since no row
    // in Cases() produces it.
    const int sse[] = {5, 16, 17, 64}, sse2[] = {6, 7, 9, 65}, sse3[] = {8, 10, 11, 32, 66},
              ssse3[] = {33, 34, 35, 67};
    // Zero-filled, so each code absent from the lists, such as 0 to 4 or 12 to 15, must map to
    // level 0. A new type code above 67 needs a larger array and a new loop bound.
    int expected[68] = {};
    for (int c : sse) expected[c] = 1;
    for (int c : sse2) expected[c] = 2;
    for (int c : sse3) expected[c] = 3;
    for (int c : ssse3) expected[c] = 4;
    for (int code = 0; code < 68; ++code) EXPECT_EQ(vlVariantForCpuType(code), expected[code]) << code;
    // The nearest values on either side of the range 0 to 67 must give level 0 and not read past a
    // table.
    EXPECT_EQ(vlVariantForCpuType(-1), 0);
    EXPECT_EQ(vlVariantForCpuType(68), 0);
}

TEST(VectorSelection, FeatureRecordFromRegisters) {
    FakeCpu cpu;
    cpu.Vendor("GenuineIntel");
    // stepping 0xA, model 0x7, family 0x6, type 2, extended model/family set (ignored)
    cpu.leaves[1] = vlCpuidRegs{0x0FF0267AU, 0x00040000U, SSE3 | SSSE3, MMX | SSE | HTT | 0x10};
    // Sets the top bit in neither EAX nor EDX, and the record must return both registers
    // unchanged, including the low byte 01 of EAX.
    cpu.Leaf2(0x665B5001U, 0, 0, 0x00ABCDEFU);
    cpu.Cores(6).Intel64(true);
    // Left uninitialised on purpose of the check: the read has to fill each field that is compared
    // below.
    vlCpuFeatures f;
    vlReadCpuFeaturesFrom(&cpu, &f);
    EXPECT_EQ(f.family, 6);
    EXPECT_EQ(f.model, 7);
    EXPECT_EQ(f.stepping, 0xA);
    EXPECT_EQ(f.processorType, 2);
    EXPECT_EQ(static_cast<U32>(f.featureFlags), MMX | SSE | HTT | 0x10);
    EXPECT_EQ(static_cast<U32>(f.leaf2Eax), 0x665B5001U);
    EXPECT_EQ(f.leaf2Edx, 0x00ABCDEF);
    EXPECT_EQ(f.hasMmx, 1);
    EXPECT_EQ(f.hasSse, 1);
    EXPECT_EQ(f.hasSse2, 0);
    EXPECT_EQ(f.hasSse3, 1);
    EXPECT_EQ(f.hasSsse3, 1);
    EXPECT_EQ(f.hasMultipleLogicalCpus, 1);
    EXPECT_EQ(f.hasIntel64, 1);
    EXPECT_EQ(f.coresPerPackage, 6);
    // SSE3 and SSSE3 are reported but SSE2 is not, so the answer is 1 and not 4. A level counts
    // only when the ones below it are present too.
    EXPECT_EQ(vlHighestSupportedVariant(&f), 1);

    // The second half reuses both `cpu` and `f`. The fields that were 1, 1 and 6 must be
    // overwritten, so a reader that only sets flags and never clears them fails here.
    cpu.LogicalPerPackage(1);
    cpu.leaves[0].eax = 3;  // leaf 4 not available: one core
    // The highest extended leaf is now the query leaf itself, so leaf 0x80000001, which holds the
    // 64-bit flag, is out of reach and the flag must read as 0.
    cpu.leaves[0x80000000U].eax = 0x80000000U;
    vlReadCpuFeaturesFrom(&cpu, &f);
    EXPECT_EQ(f.hasMultipleLogicalCpus, 0);
    EXPECT_EQ(f.hasIntel64, 0);
    EXPECT_EQ(f.coresPerPackage, 1);
    EXPECT_EQ(vlCoresPerPackageFrom(&cpu), 1);
    // Works on a copy, so `cpu` itself keeps its CPUID support. The temporary lives until the end
    // of the full expression, long enough for the call that receives its address.
    EXPECT_EQ(vlCoresPerPackageFrom(&FakeCpu(cpu).NoCpuid()), 1);
}

TEST(VectorSelection, VendorString) {
    EXPECT_EQ(vlIsGenuineIntelFrom(&FakeCpu().Vendor("GenuineIntel")), 1);
    EXPECT_EQ(vlIsGenuineIntelFrom(&FakeCpu().Vendor("AuthenticAMD")), 0);
    // Differs from the real vendor string in the last letter only, so the comparison has to cover
    // all twelve characters and not just the first register or two.
    EXPECT_EQ(vlIsGenuineIntelFrom(&FakeCpu().Vendor("GenuineIntex")), 0);
    FakeCpu blank;
    EXPECT_EQ(vlIsGenuineIntelFrom(&blank), 0);
}

TEST(VectorSelection, HostProcessor) {
    // The prediction goes through the same function as the fake processors, but with the host's
    // registers. The real entry point must then agree with it in both status and level.
    vlCpuVariant predicted = -1;
    const vlStatus predictedStatus = vlSelectCpuVariantFrom(vlHostCpuidSource(), &predicted);
    const vlStatus status = vlSelectCpuVariant();
    EXPECT_EQ(status, predictedStatus);
    EXPECT_EQ(vlActiveCpuVariant, predicted);
    // HostMaxLevel() is a second opinion from the test support code. Choosing a level above it
    // would let the dispatch tables call instructions the host may lack.
    EXPECT_LE(vlActiveCpuVariant, vltest::HostMaxLevel());
    EXPECT_EQ(vlHasCpuid(), 1);  // every x86-64 processor has it
    EXPECT_GE(vlActiveCpuVariant, VL_CPU_SSE2) << "x86-64 always has SSE2";
    std::cout << "host: type code " << vlDetectCpuType() << ", level "
              << vltest::LevelName(vlActiveCpuVariant) << ", status " << status
              << ", largest cache " << vlLargestCacheSize() << std::endl;
    RecordProperty("level", vltest::LevelName(vlActiveCpuVariant));
    // vlSelectCpuVariant() has changed the process-wide level. Setting it to generic keeps tests
    // that run later in the same process from depending on the host.
    vlActiveCpuVariant = VL_CPU_GENERIC;
}

// ---------------------------------------------------------------------------
// Cache descriptors

TEST(VectorCacheDescriptors, SizeCodesOfTheTable) {
    const long long KB = 1024, MB = 1024 * KB;
    // Order matters as well as content. The entries run from the largest size to the smallest, and
    // a lookup takes the first table entry it finds in leaf 2, so this order is what makes the
    // largest listed cache the result.
    const struct { U8 descriptor; long long bytes; } expected[] = {
        {0x4D, 16 * MB}, {0x4C, 12 * MB}, {0x4B, 8 * MB}, {0x47, 8 * MB}, {0x4A, 6 * MB},
        {0x49, 4 * MB}, {0x29, 4 * MB}, {0x46, 4 * MB}, {0x25, 2 * MB}, {0x7D, 2 * MB},
        {0x85, 2 * MB}, {0x45, 2 * MB}, {0x23, 1 * MB}, {0x87, 1 * MB}, {0x7C, 1 * MB},
        {0x78, 1 * MB}, {0x84, 1 * MB}, {0x44, 1 * MB}, {0x22, 512 * KB}, {0x7B, 512 * KB},
        {0x86, 512 * KB}, {0x3E, 512 * KB}, {0x7F, 512 * KB}, {0x83, 512 * KB}, {0x43, 512 * KB},
    };
    // Declared outside the loop because the final check needs the number of entries. Together with
    // the ASSERT_LT inside, it catches a table that is longer or shorter than the list.
    size_t i = 0;
    // A descriptor of 0 ends the table, so 0 can never be used as a real entry.
    for (; vlCacheDescriptorTable[i].descriptor != 0; ++i) {
        ASSERT_LT(i, std::size(expected));
        EXPECT_EQ(vlCacheDescriptorTable[i].descriptor, expected[i].descriptor) << i;
        EXPECT_EQ(vlCacheSizeFromCode(vlCacheDescriptorTable[i].value), expected[i].bytes) << i;
        // A fresh processor for each entry, with that one descriptor, tests the whole path from
        // register bytes to size in addition to the stored size code.
        FakeCpu cpu = FakeCpu::Intel(6, UPTO_SSE2);
        cpu.Cache(expected[i].descriptor);
        EXPECT_EQ(vlLargestCacheSizeFrom(&cpu), expected[i].bytes) << i;
    }
    EXPECT_EQ(i, std::size(expected));
}

TEST(VectorCacheDescriptors, LookupRules) {
    // The entry for 0x01 is a trap. The low byte of EAX is 1 in most rows, and if it were taken
    // for a descriptor, the result would be 50 where -1, 10 or 20 is expected.
    const vlCacheDescriptor table[] = {{0x4D, 100}, {0x01, 50}, {0x44, 20}, {0x43, 10}, {0, 0}};
    struct Row {
        const char* name;
        U32 eax, ebx, ecx, edx;
        I32 expected;
    } rows[] = {
        {"FirstTableEntryWins", 0x00004301U, 0, 0x4D000000U, 0, 100},
        {"ByteInAnyPosition", 0x00000001U, 0x00430000U, 0, 0, 10},
        {"EdxBytes", 0x00000001U, 0, 0, 0x44000000U, 20},
        {"ExecutionCountIsNoDescriptor", 0x00000001U, 0, 0, 0, -1},
        {"ExecutionCountOtherThanOne", 0x00004302U, 0, 0, 0, -1},
        {"Bit31DropsRegister", 0x00000001U, 0x80000043U, 0, 0, -1},
        {"Bit31OnEaxDropsItsBytes", 0x80430001U, 0, 0, 0x00000044U, 20},
        {"NothingListed", 0x00FF0001U, 0x0A0B0C0DU, 0, 0, -1},
    };
    // In the first row, EAX holds 0x43 and ECX holds 0x4D. The result is 100, since 0x4D stands
    // earlier in the table, although its register comes later. In Bit31OnEaxDropsItsBytes the 0x43
    // in EAX is ignored, yet the count in its low byte still holds, so 0x44 in EDX gives 20.
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        FakeCpu cpu = FakeCpu::Intel(6, UPTO_SSE2);
        cpu.Leaf2(r.eax, r.ebx, r.ecx, r.edx);
        EXPECT_EQ(vlLookupCacheDescriptorFrom(&cpu, table), r.expected);
    }
}

// Leaf 4 sub-leaves: EAX bits 0-4 the type (0 ends the list, 1 data,
// 2 instruction, 3 unified), bits 5-7 the level; EBX bits 22-31 ways - 1,
// 12-21 partitions - 1, 0-11 line size - 1; ECX sets - 1.
constexpr U32 Leaf4Ebx(U32 ways, U32 partitions, U32 line) {
    // Each field holds its count minus one: Leaf4Ebx(16, 1, 64) is 15 << 22 | 0 | 63, or
    // 0x03C0003F. Arguments must be at least 1, since a zero partition or line count wraps round
    // and fills the fields above it.
    return ((ways - 1) << 22) | ((partitions - 1) << 12) | (line - 1);
}

TEST(VectorCacheDescriptors, LargestCacheNeedsGenuineIntel) {
    FakeCpu intel = FakeCpu::Intel(6, UPTO_SSE2);
    intel.Leaf2(0x43440001U);  // 1 MB and 512 KB: the larger one counts
    EXPECT_EQ(vlLargestCacheSizeFrom(&intel), 1024 * 1024);
    // Copies the Intel processor and changes the vendor only, so the same descriptors that gave 1
    // MB must now give -1.
    FakeCpu other = FakeCpu(intel).Vendor("AuthenticAMD");
    EXPECT_EQ(vlLargestCacheSizeFrom(&other), -1);
    // EAX 0x163 describes a unified third-level cache, and 16 ways x 64 bytes x 8192 sets make 8
    // MB. An answer of 8 MB instead of -1 would mean the vendor check was passed over on the leaf
    // 4 path.
    FakeCpu otherWithLeaf4 = FakeCpu(other).Leaf4(0, 0x163U, Leaf4Ebx(16, 1, 64), 8191);
    otherWithLeaf4.Leaf2(0x0000FF01U);
    EXPECT_EQ(vlLargestCacheSizeFrom(&otherWithLeaf4), -1) << "leaf 4 is read for Intel processors only";
    const FakeCpu unknown = vltest::UnknownCacheCpu(), small = vltest::SmallCacheCpu();
    EXPECT_EQ(vlLargestCacheSizeFrom(&unknown), -1);
    EXPECT_EQ(vlLargestCacheSizeFrom(&small), 512 * 1024);
}

TEST(VectorCacheDescriptors, Leaf4WhenLeaf2ListsNoCache) {
    const long long KB = 1024, MB = 1024 * KB;
    struct Sub {
        U32 eax, ebx, ecx;
    };
    struct Row {
        const char* name;
        U32 leaf2Eax;
        // Goes into EAX of leaf 0. A value below 4 means that leaf 4 must not be consulted, even
        // though the fake processor still has sub-leaves stored.
        U32 highestLeaf;
        std::vector<Sub> subleaves;
        long long expected;
    };
    // A Core i7-8700 as it reports itself: leaf 2 holds only 0xFF ("see leaf 4"),
    // TLB and prefetch descriptors; its caches are 32 KB + 32 KB, 256 KB and 12 MB.
    const std::vector<Sub> i7_8700 = {{0x1C004121U, 0x01C0003FU, 0x0000003FU},
                                      {0x1C004122U, 0x01C0003FU, 0x0000003FU},
                                      {0x1C004143U, 0x00C0003FU, 0x000003FFU},
                                      {0x1C03C163U, 0x03C0003FU, 0x00002FFFU}};
    // The first row works out as 16 ways x 1 partition x 64 bytes x 12288 sets = 12 MB. In the
    // instruction cache row, the 512 KB cache of type 2 is larger than the 32 KB data cache but
    // must be skipped, so 32 KB is the answer.
    const Row rows[] = {
        {"Core i7-8700: the 12 MB third level", 0x00FEFF01U, 13, i7_8700, 12 * MB},
        {"leaf 2 run more than once counts as no list", 0x00FEFF02U, 13, i7_8700, 12 * MB},
        {"a listed descriptor wins over leaf 4", 0x004DFF01U, 13, i7_8700, 16 * MB},
        {"no leaf 4 below highest basic leaf 4", 0x00FEFF01U, 3, i7_8700, -1},
        {"largest, not last", 0x00FEFF01U, 13,
         {{0x163U, Leaf4Ebx(16, 1, 64), 8191}, {0x43U, Leaf4Ebx(8, 1, 64), 1023}}, 8 * MB},
        // 12 ways x 2 partitions x 64 bytes x 4096 sets.
        {"partitions count", 0x00FEFF01U, 13, {{0x143U, Leaf4Ebx(12, 2, 64), 4095}}, 6 * MB},
        // 15 ways x 64 bytes x 114688 sets: a 105 MB third level.
        {"sets above 16 bits", 0x00FFU << 8 | 1U, 13, {{0x163U, Leaf4Ebx(15, 1, 64), 114687}}, 105 * MB},
        {"instruction caches do not count", 0x00FEFF01U, 13,
         {{0x21U, Leaf4Ebx(8, 1, 64), 63}, {0x22U, Leaf4Ebx(8, 1, 64), 1023}}, 32 * KB},
        {"type 0 ends the list", 0x00FEFF01U, 13,
         {{0x21U, Leaf4Ebx(8, 1, 64), 63}, {0x0U, 0, 0}, {0x163U, Leaf4Ebx(16, 1, 64), 8191}}, 32 * KB},
        {"nothing listed", 0x00FEFF01U, 13, {}, -1},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // The core count and the cache sub-leaves share leaf 4. Six cores are set first, and the
        // last check wants 6 back, so the cache data added below must not disturb the count.
        FakeCpu cpu = FakeCpu::Intel(6, UPTO_SSE2).Cores(6);
        cpu.Leaf2(r.leaf2Eax, 0x000000F0U);
        for (size_t i = 0; i < r.subleaves.size(); ++i)
            cpu.Leaf4(static_cast<U32>(i), r.subleaves[i].eax, r.subleaves[i].ebx, r.subleaves[i].ecx);
        // Set after the builder calls, so that the row's own limit is the one in force when the
        // functions read leaf 0.
        cpu.leaves[0].eax = r.highestLeaf;
        EXPECT_EQ(vlLargestCacheSizeFrom(&cpu), r.expected);
        EXPECT_EQ(vlCoresPerPackageFrom(&cpu), r.highestLeaf >= 4 ? 6 : 1) << "the core count stays readable";
    }
}

TEST(VectorCacheDescriptors, KernelSourceCanBeReplacedAndRestored) {
    const vlCpuidSource* before = vlCacheCpuidSource();
    EXPECT_EQ(before, vlHostCpuidSource());
    // Declared outside the inner block because the scope object holds its address; the processor
    // must outlive the time it serves as the source.
    FakeCpu cpu = vltest::SmallCacheCpu();
    {
        vltest::ScopedCacheSource scope(&cpu);
        EXPECT_EQ(vlCacheCpuidSource(), &cpu);
        EXPECT_EQ(vlLargestCacheSize(), 512 * 1024);
        // Counts the leaf 2 reads. The host's size may be kept after one read, but a replaced
        // source must be read again, or tests that swap processors would see the size of an
        // earlier one.
        EXPECT_EQ(cpu.leaf2Queries, 1);
        EXPECT_EQ(vlLargestCacheSize(), 512 * 1024);
        EXPECT_EQ(cpu.leaf2Queries, 2) << "a replaced source is read on every call";
    }
    EXPECT_EQ(vlCacheCpuidSource(), before);
    // A null pointer selects the host source again. The call returns the source it replaces, which
    // is the host here because the scope has already restored it.
    EXPECT_EQ(vlSetCacheCpuidSource(nullptr), before);
    EXPECT_EQ(vlCacheCpuidSource(), vlHostCpuidSource());
    // The host's size, read once, is what the host reports.
    EXPECT_EQ(vlLargestCacheSize(), vlLargestCacheSizeFrom(vlHostCpuidSource()));
}

}  // namespace
