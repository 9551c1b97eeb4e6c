/*
 * Backs the vector tests with a skip for levels the host cannot run, memory blocks that reveal
 * stray writes, and an invented processor that answers CPUID queries from maps. GuardedBuffer
 * keeps no copy of its pattern: a check recomputes each expected byte from position and seed,
 * lifting the AddressSanitizer poison first and restoring it before returning. FakeCpu is filled
 * through chained setters and then read through the two callbacks stored in its base.
 * ScopedRounding saves both floating-point control registers on entry and writes them back on
 * exit.
 */
#include "vector/VectorTestSupport.h"

#include "common/Sanitizers.h"

#include <algorithm>
#include <cstdlib>

#if defined(LV_ADDRESS_SANITIZER)
#include <sanitizer/asan_interface.h>
#define VL_POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define VL_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#else
#define VL_POISON(p, n) ((void)(p), (void)(n))
#define VL_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace vltest {

int HostMaxLevel() {
    // The static initialiser runs once, so the processor is queried on the first call and later
    // calls reuse the answer.
    static const int level = [] {
        vlCpuFeatures f;
        vlReadCpuFeatures(&f);
        return vlHighestSupportedVariant(&f);
    }();
    return level;
}

const char* LevelName(int level) {
    static const char* const names[] = {"Generic", "SSE", "SSE2", "SSE3", "SSSE3"};
    // The bound is the variant count, not the array size, so a new variant needs its name added to
    // the table.
    return (level >= 0 && level < VL_CPU_VARIANT_COUNT) ? names[level] : "Unknown";
}

void LevelTest::SetUp() {
    if (level() > HostMaxLevel())
        GTEST_SKIP() << "this processor cannot run the " << LevelName(level()) << " level";
}

std::string LevelParamName(const ::testing::TestParamInfo<int>& info) {
    return LevelName(info.param);
}

std::vector<long long> TestLengths(std::initializer_list<long long> thresholds, long long upTo) {
    std::vector<long long> out;
    for (long long n = 1; n <= upTo; ++n) out.push_back(n);
    // A threshold of 1 yields 0, 1 and 2; the 0 is dropped, and 1 and 2 repeat the sweep. Sorting
    // has to come before std::unique, which removes adjacent duplicates only.
    for (long long t : thresholds)
        for (long long d = -1; d <= 1; ++d)
            if (t + d >= 1) out.push_back(t + d);
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

void FillRandom(void* dst, size_t bytes, unsigned seed) {
    // A xorshift state of zero stays zero, so the +1 keeps seed 0 from filling the buffer with
    // zeros.
    U64 x = 0x9E3779B97F4A7C15ULL * (seed + 1);
    U8* p = static_cast<U8*>(dst);
    for (size_t i = 0; i < bytes; ++i) {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        p[i] = static_cast<U8>(x >> 24);
    }
}

GuardedBuffer::GuardedBuffer(size_t bytes, size_t offset, unsigned seed)
    : bytes_(bytes), offset_(offset), key_(seed * 0x85EBCA77U + 0x27D4EB2FU) {
    // Rounds up to a multiple of 64, as aligned_alloc expects for that alignment. For 10 bytes at
    // offset 5 the sum is 143, which becomes 192: the region covers bytes 69 to 78 and the rear
    // guard gets the remaining 113.
    total_ = ((kGuard + offset + bytes + kGuard + 63) / 64) * 64;
    base_ = static_cast<U8*>(std::aligned_alloc(64, total_));
    region_ = base_ + kGuard + offset;
    for (size_t i = 0; i < total_; ++i) base_[i] = PatternByte(i);
    Poison();
}

GuardedBuffer::~GuardedBuffer() {
    Unpoison();
    std::free(base_);
}

// Under AddressSanitizer the guards are also poisoned, so a kernel that reads
// (or writes) outside its block is reported where it happens. (A guard byte that
// shares an 8-byte granule with the start of the region cannot be poisoned.)
void GuardedBuffer::Poison() const {
    VL_POISON(base_, kGuard + offset_);
    VL_POISON(region_ + bytes_, total_ - (kGuard + offset_ + bytes_));
}

void GuardedBuffer::Unpoison() const { VL_UNPOISON(base_, total_); }

void GuardedBuffer::FlipGuardByte(ptrdiff_t index) {
    Unpoison();
    // Flipping one bit is certain to change the byte, and a second flip at the same index restores
    // it. The index must stay inside the allocated block.
    region_[index] ^= 0x01;
    Poison();
}

::testing::AssertionResult GuardedBuffer::GuardsIntact() const {
    Unpoison();
    const size_t start = kGuard + offset_, end = start + bytes_;
    ::testing::AssertionResult result = ::testing::AssertionSuccess();
    // Stops at the first mismatch. The distance is computed in signed arithmetic so that the byte
    // just before the region reads as -1 instead of a huge unsigned number.
    for (size_t i = 0; i < start && result; ++i)
        if (base_[i] != PatternByte(i))
            result = ::testing::AssertionFailure()
                     << "byte " << static_cast<long long>(i) - static_cast<long long>(start)
                     << " before the region changed; region " << bytes_ << " bytes at offset " << offset_;
    for (size_t i = end; i < total_ && result; ++i)
        if (base_[i] != PatternByte(i))
            result = ::testing::AssertionFailure() << "byte " << (i - end) << " after the region changed; region "
                                                   << bytes_ << " bytes at offset " << offset_;
    Poison();
    return result;
}

::testing::AssertionResult GuardedBuffer::Unchanged() const {
    Unpoison();
    ::testing::AssertionResult result = ::testing::AssertionSuccess();
    for (size_t i = 0; i < total_ && result; ++i)
        if (base_[i] != PatternByte(i)) result = ::testing::AssertionFailure() << "buffer was written";
    Poison();
    return result;
}

namespace {

int fakeHasCpuid(const vlCpuidSource* self) { return static_cast<const FakeCpu*>(self)->cpuid; }

vlCpuidRegs fakeQuery(const vlCpuidSource* self, U32 leaf, U32 subleaf) {
    const FakeCpu* cpu = static_cast<const FakeCpu*>(self);
    // The query arrives through a const pointer, which is why the counter is mutable.
    if (leaf == 2) ++cpu->leaf2Queries;
    // Sub-leaf 0 of leaf 4 falls through to the main map, where Cores and Leaf4 both write it. For
    // other leaves the sub-leaf is ignored.
    if (leaf == 4 && subleaf != 0) {
        auto sub = cpu->leaf4Subleaves.find(subleaf);
        return sub == cpu->leaf4Subleaves.end() ? vlCpuidRegs{0, 0, 0, 0} : sub->second;
    }
    auto it = cpu->leaves.find(leaf);
    return it == cpu->leaves.end() ? vlCpuidRegs{0, 0, 0, 0} : it->second;
}

}  // namespace

FakeCpu::FakeCpu() : vlCpuidSource{fakeHasCpuid, fakeQuery} {
    leaves[0] = vlCpuidRegs{2, 0, 0, 0};
    leaves[0x80000000U] = vlCpuidRegs{0x80000000U, 0, 0, 0};
}

// The query counter is left out on purpose of the list, so a copy starts again at 0 whatever the
// source had counted.
FakeCpu::FakeCpu(const FakeCpu& other)
    : vlCpuidSource{fakeHasCpuid, fakeQuery},
      cpuid(other.cpuid),
      leaves(other.leaves),
      leaf4Subleaves(other.leaf4Subleaves) {}

FakeCpu& FakeCpu::Vendor(const char* v) {
    // CPUID spells the vendor in the order EBX, EDX, ECX: "GenuineIntel" is stored as "Genu",
    // "ineI", "ntel". Twelve readable characters are required.
    vlCpuidRegs& r = leaves[0];
    std::memcpy(&r.ebx, v, 4);
    std::memcpy(&r.edx, v + 4, 4);
    std::memcpy(&r.ecx, v + 8, 4);
    return *this;
}

FakeCpu& FakeCpu::Family(int family, int model, int stepping) {
    vlCpuidRegs& r = leaves[1];
    r.eax = (r.eax & ~0x3FFFU) | (static_cast<U32>(family & 0xF) << 8) |
            (static_cast<U32>(model & 0xF) << 4) | static_cast<U32>(stepping & 0xF);
    return *this;
}

FakeCpu& FakeCpu::Features(U32 edx, U32 ecx) {
    leaves[1].edx = edx;
    leaves[1].ecx = ecx;
    return *this;
}

FakeCpu& FakeCpu::LogicalPerPackage(int count) {
    leaves[1].ebx = (leaves[1].ebx & ~0xFF0000U) | (static_cast<U32>(count & 0xFF) << 16);
    return *this;
}

FakeCpu& FakeCpu::Cores(int cores) {
    if (leaves[0].eax < 4) leaves[0].eax = 4;
    // Bits 26 to 31 hold the core count minus one, so 2 cores store 1 there and 64 is the largest
    // count that fits.
    leaves[4].eax = (leaves[4].eax & 0x03FFFFFFU) | (static_cast<U32>((cores - 1) & 0x3F) << 26);
    return *this;
}

FakeCpu& FakeCpu::Leaf4(U32 subleaf, U32 eax, U32 ebx, U32 ecx, U32 edx) {
    if (leaves[0].eax < 4) leaves[0].eax = 4;
    if (subleaf == 0) {
        // Keeps the core bits already stored and drops those in the argument, so Cores and Leaf4
        // can be called in either order.
        const U32 cores = leaves[4].eax & 0xFC000000U;
        leaves[4] = vlCpuidRegs{(eax & 0x03FFFFFFU) | cores, ebx, ecx, edx};
    } else {
        leaf4Subleaves[subleaf] = vlCpuidRegs{eax, ebx, ecx, edx};
    }
    return *this;
}

FakeCpu& FakeCpu::Intel64(bool present) {
    // The extended leaf is announced even when present is false, so a reader finds the leaf and
    // sees bit 29 clear.
    leaves[0x80000000U].eax = 0x80000001U;
    leaves[0x80000001U].edx = present ? (1U << 29) : 0;
    return *this;
}

FakeCpu& FakeCpu::Leaf2(U32 eax, U32 ebx, U32 ecx, U32 edx) {
    leaves[2] = vlCpuidRegs{eax, ebx, ecx, edx};
    return *this;
}

FakeCpu FakeCpu::Intel(int family, U32 edx, U32 ecx) {
    FakeCpu cpu;
    cpu.Vendor("GenuineIntel").Family(family).Features(edx, ecx);
    return cpu;
}

FakeCpu SmallCacheCpu() {
    FakeCpu cpu = FakeCpu::Intel(6, FakeCpu::kMmx | FakeCpu::kSse | FakeCpu::kSse2,
                                 FakeCpu::kSse3 | FakeCpu::kSsse3);
    cpu.Cache(0x43);
    return cpu;
}

FakeCpu UnknownCacheCpu() {
    FakeCpu cpu = FakeCpu::Intel(6, FakeCpu::kMmx | FakeCpu::kSse | FakeCpu::kSse2,
                                 FakeCpu::kSse3 | FakeCpu::kSsse3);
    cpu.Leaf2(0x0000FF01U);  // descriptor 0xFF: "see leaf 4", not a size
    return cpu;
}

U32 F32Bits(F32 v) { return Bits<U32>(&v); }
U64 F64Bits(F64 v) { return Bits<U64>(&v); }
F32 F32FromBits(U32 b) { return Bits<F32>(&b); }
F64 F64FromBits(U64 b) { return Bits<F64>(&b); }

FpControl CurrentFpControl() {
    // The low six MXCSR bits are sticky exception flags that ordinary arithmetic sets; masking
    // them leaves the control bits to compare.
    return FpControl{vlGetX87ControlWord(), vlGetMxcsr() & ~0x3FU};
}

ScopedRounding::ScopedRounding(int mode) : mxcsr_(vlGetMxcsr()), x87_(vlGetX87ControlWord()) {
    // The same two-bit mode sits at bit 13 in MXCSR and bit 10 in the x87 word, so mode 1 gives
    // 0x2000 and 0x400.
    vlSetMxcsrBits(static_cast<U32>(mode & 3) << 13, 0x6000U);
    vlSetX87ControlBits(static_cast<U16>((mode & 3) << 10), 0xC00U);
}

ScopedRounding::~ScopedRounding() {
    vlRestoreMxcsr(mxcsr_);
    vlRestoreX87Control(x87_);
}

}  // namespace vltest
