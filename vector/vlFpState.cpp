// Processor-state helpers: feature bits of the host, the time-stamp counter, the
// x87 control and status words and the SSE control/status register.

#include "vector/vlCore.h"

#include <cpuid.h>
#include <cstring>
#include <x86intrin.h>

namespace {

// Feature queries ask the host CPUID source afresh on each call and test one bit or a decoded
// feature record; nothing is cached here. The x87 and MXCSR setters work by read, merge and write
// on registers that belong to the calling thread. Those working on raw words return the previous
// word, which the caller later hands to the matching restore function. The abstract functions
// translate the raw x87 words through one shared exception table.
vlCpuidRegs hostLeaf(U32 leaf) {
    const vlCpuidSource* s = vlHostCpuidSource();
    return s->query(s, leaf, 0);
}

int leaf1Edx(int n) { return static_cast<int>((hostLeaf(1).edx >> n) & 1U); }
int leaf1Ecx(int n) { return static_cast<int>((hostLeaf(1).ecx >> n) & 1U); }

U16 storeControl() {
    U16 cw;
    __asm__ volatile("fnstcw %0" : "=m"(cw));
    return cw;
}

void loadControl(U16 cw) { __asm__ volatile("fldcw %0" : : "m"(cw)); }

U16 storeStatus() {
    U16 sw;
    __asm__ volatile("fnstsw %0" : "=m"(sw));
    return sw;
}

// The no-wait form clears the flags without first raising a pending unmasked exception, as fclex
// would.
void clearExceptions() { __asm__ volatile("fnclex"); }

// x87 exception bits 0x1 (invalid), 0x2 (denormal), 0x4 (zero divide),
// 0x8 (overflow), 0x10 (underflow), 0x20 (precision) in the abstract encoding.
constexpr U32 kAbstractException[6] = {0x10, 0x80000, 0x8, 0x4, 0x2, 0x1};

// Serves both words, because the control word's mask bits and the status word's flags share
// positions 0 to 5. For example 0x05 (invalid, zero divide) gives 0x10 | 0x8 = 0x18.
U32 exceptionsToAbstract(U16 word) {
    U32 out = 0;
    for (int i = 0; i < 6; ++i)
        if (word & (1U << i)) out |= kAbstractException[i];
    return out;
}

U16 exceptionsFromAbstract(U32 abstract) {
    U16 out = 0;
    for (int i = 0; i < 6; ++i)
        if (abstract & kAbstractException[i]) out = static_cast<U16>(out | (1U << i));
    return out;
}

// For example 0x037F (all exceptions masked, nearest, 64-bit) gives 0x8001F.
U32 controlToAbstract(U16 cw) {
    U32 out = exceptionsToAbstract(cw);
    out |= static_cast<U32>((cw >> 10) & 3U) << 8;  // rounding 0x000..0xC00 -> 0..0x300
    switch ((cw >> 8) & 3U) {                        // precision
    case 3: break;                                   // 64-bit mantissa -> 0
    case 2: out |= 0x10000; break;                   // 53-bit
    default: out |= 0x20000; break;                  // 24-bit (and the reserved value)
    }
    if (cw & 0x1000) out |= 0x40000;
    return out;
}

U16 controlFromAbstract(U32 abstract, U16 old) {
    // Keep the bits the abstract encoding does not describe.
    U16 cw = static_cast<U16>(old & ~0x1F3FU);
    cw = static_cast<U16>(cw | exceptionsFromAbstract(abstract));
    cw = static_cast<U16>(cw | (((abstract >> 8) & 3U) << 10));
    switch (abstract & 0x30000) {
    case 0x00000: cw = static_cast<U16>(cw | 0x300); break;
    case 0x10000: cw = static_cast<U16>(cw | 0x200); break;
    default: break;  // 24-bit
    }
    if (abstract & 0x40000) cw = static_cast<U16>(cw | 0x1000);
    return cw;
}

}  // namespace

U32 vlCpuidMaxLeaf() { return hostLeaf(0).eax; }
int vlHasTsc() { return leaf1Edx(4); }
int vlHasMmx() { return leaf1Edx(23); }
int vlHasSse() { return leaf1Edx(25); }
int vlHasSse2() { return leaf1Edx(26); }
int vlHasSse3() { return leaf1Ecx(0); }
int vlHasSsse3() { return leaf1Ecx(9); }

int vlHasMultipleLogicalCpus() {
    vlCpuFeatures f;
    vlReadCpuFeatures(&f);
    return f.hasMultipleLogicalCpus;
}

int vlHasIntel64() {
    vlCpuFeatures f;
    vlReadCpuFeatures(&f);
    return f.hasIntel64;
}

U64 vlReadTimeStampCounter() { return __rdtsc(); }

// The fxsave image holds the mask of supported MXCSR bits at byte 28, and bit 6 of it stands for
// denormals-are-zero. A zero mask means the processor reports none, which counts as unsupported.
// The instruction needs a 512-byte area aligned to 16.
int vlHasDenormalsAreZero() {
    alignas(16) U8 area[512];
    std::memset(area, 0, sizeof area);
    __asm__ volatile("fxsave %0" : "=m"(area));
    U32 mask;
    std::memcpy(&mask, area + 28, sizeof mask);
    return (mask != 0 && (mask & 0x40)) ? 1 : 0;
}

U16 vlGetX87ControlWord() { return storeControl(); }
U16 vlGetX87StatusWord() { return storeStatus(); }

U16 vlClearX87Status() {
    // Read before clearing, or the flags to be returned would be lost.
    const U16 sw = storeStatus();
    clearExceptions();
    return sw;
}

U16 vlSetX87ControlBits(U16 value, U16 mask) {
    const U16 old = storeControl();
    loadControl(static_cast<U16>((old & ~mask) | (value & mask)));
    return old;
}

// Skips the reload when the field already matches. `value` must lie within `mask`: it is compared
// and merged unmasked, unlike in vlSetX87ControlBits.
U16 vlSetX87ControlIfDifferent(U16 value, U16 mask) {
    const U16 old = storeControl();
    if ((old & mask) != value) loadControl(static_cast<U16>((old & ~mask) | value));
    return old;
}

void vlRestoreX87Control(U16 saved) { loadControl(saved); }

U32 vlGetMxcsr() { return _mm_getcsr(); }

U32 vlSetMxcsrBits(U32 value, U32 mask) {
    const U32 old = _mm_getcsr();
    _mm_setcsr((old & ~mask) | (value & mask));
    return old;
}

U32 vlResetMxcsr() {
    const U32 old = _mm_getcsr();
    // All six exceptions masked, rounding to nearest, sticky flags clear, flush-to-zero and
    // denormals-are-zero off.
    _mm_setcsr(0x1F80);
    return old;
}

U32 vlSetMxcsrRoundingIfDifferent(U32 value) {
    const U32 old = _mm_getcsr();
    if ((old & 0x6000U) != value) _mm_setcsr((old & ~0x6000U) | (value & 0x6000U));
    return old;
}

void vlRestoreMxcsr(U32 saved) { _mm_setcsr(saved); }

// Returns the new setting, not the old one, re-encoded from the word actually loaded, so bits
// without an abstract meaning drop out.
U32 vlSetX87ControlAbstract(U32 value, U32 mask) {
    const U16 old = storeControl();
    const U32 merged = (controlToAbstract(old) & ~mask) | (value & mask);
    const U16 cw = controlFromAbstract(merged, old);
    loadControl(cw);
    return controlToAbstract(cw);
}

U32 vlGetX87StatusAbstract() { return exceptionsToAbstract(storeStatus()); }

U32 vlClearX87StatusAbstract() {
    const U32 flags = exceptionsToAbstract(storeStatus());
    clearExceptions();
    return flags;
}

// Tests the bits as integers, so a signalling NaN raises no exception. Infinity has the same
// exponent but a zero mantissa and gives 0.
int vlIsNaN_F64(F64 value) {
    U64 b;
    std::memcpy(&b, &value, sizeof b);
    return ((b >> 52) & 0x7FF) == 0x7FF && (b & 0xFFFFFFFFFFFFFULL) != 0;
}

int vlIsFinite_F64(F64 value) {
    U64 b;
    std::memcpy(&b, &value, sizeof b);
    return ((b >> 52) & 0x7FF) != 0x7FF;
}
