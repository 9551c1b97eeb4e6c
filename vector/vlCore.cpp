// Level selection and processor identification.

#include "vector/vlCore.h"

#include <atomic>
#include <cstdlib>
#include <cpuid.h>

int vlActiveCpuVariant = VL_CPU_GENERIC;

namespace {

// The ID flag (bit 21) of the flags register can be toggled exactly when the
// processor has CPUID.
int hostHasCpuid(const vlCpuidSource*) {
#if defined(__x86_64__)
    unsigned long before, after;
    __asm__ volatile(
        "pushfq\n\t"
        "pushfq\n\t"
        "popq %0\n\t"
        "movq %0, %1\n\t"
        "xorq $0x200000, %1\n\t"
        "pushq %1\n\t"
        "popfq\n\t"
        "pushfq\n\t"
        "popq %1\n\t"
        "popfq\n\t"
        : "=&r"(before), "=&r"(after)
        :
        : "cc");
    return ((before ^ after) & 0x200000UL) ? 1 : 0;
#else
    return 0;
#endif
}

vlCpuidRegs hostQuery(const vlCpuidSource*, U32 leaf, U32 subleaf) {
    unsigned a = 0, b = 0, c = 0, d = 0;
    __cpuid_count(leaf, subleaf, a, b, c, d);
    return vlCpuidRegs{a, b, c, d};
}

const vlCpuidSource kHostSource = {hostHasCpuid, hostQuery};

std::atomic<const vlCpuidSource*> gCacheSource{&kHostSource};

inline U32 bit(U32 word, int n) { return (word >> n) & 1U; }

vlCpuidRegs query(const vlCpuidSource* s, U32 leaf, U32 subleaf = 0) {
    return s->query(s, leaf, subleaf);
}

}  // namespace

const vlCpuidSource* vlHostCpuidSource() { return &kHostSource; }

const vlCpuidSource* vlCacheCpuidSource() {
    return gCacheSource.load(std::memory_order_acquire);
}

const vlCpuidSource* vlSetCacheCpuidSource(const vlCpuidSource* source) {
    return gCacheSource.exchange(source ? source : &kHostSource, std::memory_order_acq_rel);
}

// ---------------------------------------------------------------------------
// Identification

int vlHasCpuidFrom(const vlCpuidSource* s) { return s->hasCpuid(s) ? 1 : 0; }

int vlIsGenuineIntelFrom(const vlCpuidSource* s) {
    const vlCpuidRegs r = query(s, 0);
    // "Genu" "ineI" "ntel" in EBX, EDX, ECX, little-endian.
    return r.ebx == 0x756E6547U && r.edx == 0x49656E69U && r.ecx == 0x6C65746EU;
}

int vlCpuidCoreCountFrom(const vlCpuidSource* s) {
    if (query(s, 0).eax < 4) return 1;
    return static_cast<int>((query(s, 4, 0).eax >> 26) & 0x3F) + 1;
}

int vlCoresPerPackageFrom(const vlCpuidSource* s) {
    return vlHasCpuidFrom(s) ? vlCpuidCoreCountFrom(s) : 1;
}

void vlReadCpuFeaturesFrom(const vlCpuidSource* s, vlCpuFeatures* f) {
    const vlCpuidRegs l1 = query(s, 1);
    const vlCpuidRegs l2 = query(s, 2);
    f->family = static_cast<I32>((l1.eax >> 8) & 0xF);
    f->stepping = static_cast<I32>(l1.eax & 0xF);
    f->model = static_cast<I32>((l1.eax >> 4) & 0xF);
    f->processorType = static_cast<I32>((l1.eax >> 12) & 0x3);
    f->featureFlags = static_cast<I32>(l1.edx);
    f->leaf2Eax = static_cast<I32>(l2.eax);
    f->leaf2Edx = static_cast<I32>(l2.edx);
    f->hasMmx = static_cast<I32>(bit(l1.edx, 23));
    f->hasSse = static_cast<I32>(bit(l1.edx, 25));
    f->hasSse2 = static_cast<I32>(bit(l1.edx, 26));
    f->hasMultipleLogicalCpus = (bit(l1.edx, 28) && ((l1.ebx >> 16) & 0xFF) > 1) ? 1 : 0;
    f->hasSse3 = static_cast<I32>(bit(l1.ecx, 0));
    f->hasSsse3 = static_cast<I32>(bit(l1.ecx, 9));
    f->hasIntel64 = 0;
    if (query(s, 0x80000000U).eax >= 0x80000001U)
        f->hasIntel64 = static_cast<I32>(bit(query(s, 0x80000001U).edx, 29));
    f->coresPerPackage = vlCpuidCoreCountFrom(s);
}

vlCpuTypeCode vlDetectCpuTypeFrom(const vlCpuidSource* s) {
    if (!vlHasCpuidFrom(s)) return 0;
    vlCpuFeatures f;
    vlReadCpuFeaturesFrom(s, &f);
    const auto ssse3Code = [&] { return vlCoresPerPackageFrom(s) > 2 ? 34 : 33; };

    if (vlIsGenuineIntelFrom(s)) {
        switch (f.family) {
        case 5:
            return f.hasMmx ? 2 : 1;
        case 6:
            if (f.hasSse2 && f.hasSsse3) return ssse3Code();
            if (f.hasSse2 && f.hasSse3) return vlCoresPerPackageFrom(s) <= 1 ? 10 : 11;
            if (f.hasSse2) return 9;
            if (f.hasSse) return 5;
            if (f.hasMmx) return 4;
            return 3;
        case 7:
            return 16;
        case 15:
            if (!f.hasSse2) return 17;
            if (f.hasSse3 && !f.hasIntel64) return 8;
            if (f.hasSse3 && !f.hasSsse3) return 32;
            if (f.hasSse3) return ssse3Code();
            if (f.hasSsse3) return 67;
            if (f.hasMultipleLogicalCpus) return 7;
            return 6;
        default:
            break;
        }
    }
    if (f.hasSsse3) return ssse3Code();
    if (f.hasSse3) return 66;
    if (f.hasSse2) return 65;
    if (f.hasSse) return 64;
    return 0;
}

vlCpuVariant vlVariantForCpuType(vlCpuTypeCode code) {
    switch (code) {
    case 5: case 16: case 17: case 64:
        return VL_CPU_SSE;
    case 6: case 7: case 9: case 65:
        return VL_CPU_SSE2;
    case 8: case 10: case 11: case 32: case 66:
        return VL_CPU_SSE3;
    case 33: case 34: case 35: case 67:
        return VL_CPU_SSSE3;
    default:
        return VL_CPU_GENERIC;
    }
}

vlCpuVariant vlHighestSupportedVariant(const vlCpuFeatures* f) {
    if (!f->hasSse) return VL_CPU_GENERIC;
    if (!f->hasSse2) return VL_CPU_SSE;
    if (!f->hasSse3) return VL_CPU_SSE2;
    if (!f->hasSsse3) return VL_CPU_SSE3;
    return VL_CPU_SSSE3;
}

vlStatus vlSelectCpuVariantFrom(const vlCpuidSource* s, vlCpuVariant* variant) {
    const vlCpuTypeCode code = vlDetectCpuTypeFrom(s);
    vlCpuVariant level = vlVariantForCpuType(code);
    const bool identified = vlHasCpuidFrom(s) && vlIsGenuineIntelFrom(s);
    if (vlHasCpuidFrom(s)) {
        // The type code alone can name a level whose instructions the processor
        // lacks (family 15 with SSSE3 but without SSE3; families 7 and 15 that
        // never test the SSE bit): never go above what the feature bits promise.
        vlCpuFeatures f;
        vlReadCpuFeaturesFrom(s, &f);
        const vlCpuVariant cap = vlHighestSupportedVariant(&f);
        if (level > cap) level = cap;
    }
    *variant = level;
    return identified ? VL_OK : VL_WARN_CPU_NOT_IDENTIFIED;
}

vlCpuVariant vlForcedCpuVariant(const char* text, vlCpuVariant selected) {
    if (!text) return selected;
    static const char* const names[] = {"generic", "sse", "sse2", "sse3", "ssse3"};
    for (int level = 0; level < VL_CPU_VARIANT_COUNT; ++level) {
        const char* name = names[level];
        size_t i = 0;
        while (name[i] && text[i] && (text[i] | 0x20) == name[i]) ++i;
        const bool byName = !name[i] && !text[i];
        const bool byNumber = text[0] == '0' + level && !text[1];
        if (byName || byNumber) return level <= selected ? level : selected;
    }
    return selected;
}

vlStatus vlSelectCpuVariant() {
    vlCpuVariant level = VL_CPU_GENERIC;
    const vlStatus status = vlSelectCpuVariantFrom(&kHostSource, &level);
    vlActiveCpuVariant = vlForcedCpuVariant(std::getenv("LV_VECTOR_LEVEL"), level);
    return status;
}

int vlHasCpuid() { return vlHasCpuidFrom(&kHostSource); }
int vlIsGenuineIntel() { return vlIsGenuineIntelFrom(&kHostSource); }
void vlReadCpuFeatures(vlCpuFeatures* f) { vlReadCpuFeaturesFrom(&kHostSource, f); }
int vlCoresPerPackage() { return vlCoresPerPackageFrom(&kHostSource); }
int vlCpuidCoreCount() { return vlCpuidCoreCountFrom(&kHostSource); }
vlCpuTypeCode vlDetectCpuType() { return vlDetectCpuTypeFrom(&kHostSource); }

// ---------------------------------------------------------------------------
// Cache descriptors

// Second- and third-level caches of 512 KB and more, largest first, so the first
// match is the largest cache.
const vlCacheDescriptor vlCacheDescriptorTable[] = {
    {0x4D, 0x16}, {0x4C, 0x34}, {0x4B, 0x15}, {0x47, 0x15}, {0x4A, 0x33},
    {0x49, 0x14}, {0x29, 0x14}, {0x46, 0x14},
    {0x25, 0x13}, {0x7D, 0x13}, {0x85, 0x13}, {0x45, 0x13},
    {0x23, 0x12}, {0x87, 0x12}, {0x7C, 0x12}, {0x78, 0x12}, {0x84, 0x12}, {0x44, 0x12},
    {0x22, 0x11}, {0x7B, 0x11}, {0x86, 0x11}, {0x3E, 0x11}, {0x7F, 0x11}, {0x83, 0x11},
    {0x43, 0x11},
    {0, 0},
};

I64 vlCacheSizeFromCode(I32 code) {
    return static_cast<I64>((code >> 4) & 0xF) << ((code & 15) + 18);
}

I32 vlLookupCacheDescriptorFrom(const vlCpuidSource* s, const vlCacheDescriptor* table) {
    const vlCpuidRegs r = query(s, 2);
    if ((r.eax & 0xFF) != 1) return -1;
    U8 bytes[15];
    int count = 0;
    const U32 regs[4] = {r.eax, r.ebx, r.ecx, r.edx};
    for (int i = 0; i < 4; ++i) {
        if (regs[i] & 0x80000000U) continue;  // register holds no descriptors
        for (int b = (i == 0 ? 1 : 0); b < 4; ++b) bytes[count++] = static_cast<U8>(regs[i] >> (8 * b));
    }
    if (count == 0) return -1;
    for (const vlCacheDescriptor* e = table; e->descriptor != 0; ++e) {
        const U8 want = static_cast<U8>(e->descriptor & 0xFF);
        for (int i = 0; i < count; ++i)
            if (bytes[i] == want) return e->value;
    }
    return -1;
}

I32 vlLookupCacheDescriptor(const vlCacheDescriptor* table) {
    return vlLookupCacheDescriptorFrom(&kHostSource, table);
}

// Bytes of the largest data or unified cache that the deterministic cache
// parameters list (Intel's leaf 4): one sub-leaf per cache until a sub-leaf of
// type 0; size = ways x partitions x line size x sets, each field stored as
// its value minus 1. -1 when no cache is listed.
I64 vlLargestCacheFromLeaf4From(const vlCpuidSource* s) {
    if (query(s, 0).eax < 4) return -1;
    I64 largest = -1;
    // The sub-leaves end at type 0; the bound only guards against a processor
    // (or hypervisor) that never reports the end.
    for (U32 sub = 0; sub < 64; ++sub) {
        const vlCpuidRegs r = query(s, 4, sub);
        const U32 type = r.eax & 0x1F;
        if (type == 0) break;
        if (type == 2) continue;  // instruction cache
        const I64 ways = static_cast<I64>((r.ebx >> 22) & 0x3FF) + 1;
        const I64 partitions = static_cast<I64>((r.ebx >> 12) & 0x3FF) + 1;
        const I64 line = static_cast<I64>(r.ebx & 0xFFF) + 1;
        const I64 sets = static_cast<I64>(r.ecx) + 1;
        const I64 bytes = ways * partitions * line * sets;
        if (bytes > largest) largest = bytes;
    }
    return largest;
}

I64 vlLargestCacheSizeFrom(const vlCpuidSource* s) {
    if (!vlIsGenuineIntelFrom(s)) return -1;
    const I32 code = vlLookupCacheDescriptorFrom(s, vlCacheDescriptorTable);
    // Newer processors list no cache in leaf 2 (only descriptor 0xFF, "see
    // leaf 4"); their sizes are in the deterministic cache parameters.
    return code < 0 ? vlLargestCacheFromLeaf4From(s) : vlCacheSizeFromCode(code);
}

// The host's caches do not change while the program runs, and CPUID traps to
// the hypervisor on the virtual machines the program runs on (several
// microseconds per execution, a sizeable part of a 1 MB copy, and a size takes
// two to seven of them), so the host's size is read once. A replaced source is read on every call, so a test
// sees each decision.
I64 vlLargestCacheSize() {
    const vlCpuidSource* s = vlCacheCpuidSource();
    if (s != &kHostSource) return vlLargestCacheSizeFrom(s);
    static const I64 host = vlLargestCacheSizeFrom(&kHostSource);
    return host;
}
