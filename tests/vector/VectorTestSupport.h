#pragma once
// Helpers shared by the vector tests: running a case table at every level the
// host supports, the lengths and offsets to sweep, guarded buffers and a
// replayable CPUID source.

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include "vector/vlCore.h"

namespace vltest {

// The highest level this processor can run, from its feature bits alone.
int HostMaxLevel();
const char* LevelName(int level);

// A test run once per level: TEST_P(MySuite, Case) { ... level() ... } and
// VL_INSTANTIATE_LEVELS(MySuite). Levels the host cannot run are skipped.
class LevelTest : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override;
    int level() const { return GetParam(); }
};

std::string LevelParamName(const ::testing::TestParamInfo<int>& info);

#define VL_INSTANTIATE_LEVELS(Suite)                                                 \
    INSTANTIATE_TEST_SUITE_P(Levels, Suite, ::testing::Range(0, VL_CPU_VARIANT_COUNT), \
                             ::vltest::LevelParamName)

// 1..upTo, then each threshold -1, 0 and +1 (sorted, no duplicates, all >= 1).
std::vector<long long> TestLengths(std::initializer_list<long long> thresholds = {},
                                   long long upTo = 130);

// A block of memory with guard bytes around a region placed at a chosen offset
// from a 64-byte boundary. Everything starts out as a pattern without zero bytes
// (different per seed); GuardsIntact() tells whether anything outside the region
// changed, Unchanged() whether anything at all did. Under AddressSanitizer the
// guards are poisoned, so stray reads are caught too.
class GuardedBuffer {
public:
    static constexpr size_t kGuard = 64;
    GuardedBuffer(size_t bytes, size_t offset, unsigned seed = 1);
    GuardedBuffer(const GuardedBuffer&) = delete;
    GuardedBuffer& operator=(const GuardedBuffer&) = delete;
    ~GuardedBuffer();

    U8* data() { return region_; }
    const U8* data() const { return region_; }
    size_t size() const { return bytes_; }
    template <typename T>
    T* as() { return reinterpret_cast<T*>(region_); }
    // Byte i of the region as it was before anything wrote to it.
    U8 original(size_t i) const { return PatternByte(kGuard + offset_ + i); }

    ::testing::AssertionResult GuardsIntact() const;
    ::testing::AssertionResult Unchanged() const;  // region and guards
    // Changes the guard byte at `index` from the region's start (-1: the byte
    // before it, size(): the byte after it); for testing the guards.
    void FlipGuardByte(ptrdiff_t index);

private:
    void Poison() const;
    void Unpoison() const;
    U8 PatternByte(size_t position) const {
        const U32 h = static_cast<U32>(position) * 0x9E3779B1U + key_;
        const U8 b = static_cast<U8>((h ^ (h >> 15)) >> 8);
        return b ? b : 0x5A;
    }
    size_t bytes_, offset_, total_;
    U32 key_;
    U8* base_;
    U8* region_;
};

// Fills a buffer with reproducible pseudo-random bytes.
void FillRandom(void* dst, size_t bytes, unsigned seed);

// Replays the registers of an invented processor. Leaves not set return zeros.
struct FakeCpu : vlCpuidSource {
    static constexpr U32 kMmx = 1U << 23, kSse = 1U << 25, kSse2 = 1U << 26, kHtt = 1U << 28;
    static constexpr U32 kSse3 = 1U << 0, kSsse3 = 1U << 9;

    FakeCpu();
    FakeCpu(const FakeCpu& other);
    FakeCpu& operator=(const FakeCpu&) = delete;

    FakeCpu& NoCpuid() { cpuid = false; return *this; }
    FakeCpu& Vendor(const char* twelveChars);
    FakeCpu& Family(int family, int model = 0, int stepping = 0);
    FakeCpu& Features(U32 edx, U32 ecx = 0);
    FakeCpu& LogicalPerPackage(int count);
    FakeCpu& Cores(int cores);  // raises the highest basic leaf to 4
    FakeCpu& Intel64(bool present);
    // Leaf 2 registers as given (EAX's low byte is the execution count).
    FakeCpu& Leaf2(U32 eax, U32 ebx = 0, U32 ecx = 0, U32 edx = 0);
    // A complete one-shot leaf 2 naming one cache descriptor byte.
    FakeCpu& Cache(U8 descriptor) { return Leaf2(0x00000001U | (static_cast<U32>(descriptor) << 8)); }

    // One sub-leaf of leaf 4 (deterministic cache parameters), registers as the
    // processor gives them; sub-leaf 0 keeps the core count Cores sets. Raises
    // the highest basic leaf to 4.
    FakeCpu& Leaf4(U32 subleaf, U32 eax, U32 ebx, U32 ecx, U32 edx = 0);

    static FakeCpu Intel(int family, U32 edx, U32 ecx = 0);

    bool cpuid = true;
    std::map<U32, vlCpuidRegs> leaves;            // sub-leaf 0
    std::map<U32, vlCpuidRegs> leaf4Subleaves;    // leaf 4, sub-leaves 1 and on
    mutable int leaf2Queries = 0;
};

// Installs a cache-descriptor source for the block kernels for one scope.
class ScopedCacheSource {
public:
    explicit ScopedCacheSource(const vlCpuidSource* source)
        : previous_(vlSetCacheCpuidSource(source)) {}
    ~ScopedCacheSource() { vlSetCacheCpuidSource(previous_); }
    ScopedCacheSource(const ScopedCacheSource&) = delete;
    ScopedCacheSource& operator=(const ScopedCacheSource&) = delete;

private:
    const vlCpuidSource* previous_;
};

// An Intel processor whose largest cache is 512 KB (descriptor 0x43), and one
// that reports no usable descriptor: the two sides of every streaming decision.
FakeCpu SmallCacheCpu();
FakeCpu UnknownCacheCpu();

template <typename T>
T Bits(const void* p) {
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

U32 F32Bits(F32 v);
U64 F64Bits(F64 v);
F32 F32FromBits(U32 b);
F64 F64FromBits(U64 b);

// The caller-visible floating-point control state: the x87 control word and
// MXCSR's control bits (masks, rounding, flush-to-zero, denormals-are-zero).
struct FpControl {
    U16 x87;
    U32 mxcsr;
    bool operator==(const FpControl& o) const { return x87 == o.x87 && mxcsr == o.mxcsr; }
};
FpControl CurrentFpControl();

// Sets MXCSR's and the x87 rounding fields for one scope (0 nearest, 1 down,
// 2 up, 3 toward zero), restoring the whole state afterwards.
class ScopedRounding {
public:
    explicit ScopedRounding(int mode);
    ~ScopedRounding();

private:
    U32 mxcsr_;
    U16 x87_;
};

}  // namespace vltest
