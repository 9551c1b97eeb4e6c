#pragma once
// Core of the vector library: level selection, processor identification,
// processor-state helpers and the aligned allocation of the transform code.
// Nothing here throws.

#include "vector/vlTypes.h"

// ---------------------------------------------------------------------------
// Active level

// The level every entry point dispatches to. 0 (generic) until
// vlSelectCpuVariant runs at start-up, before any other thread exists; nothing
// writes it afterwards.
extern int vlActiveCpuVariant;

// Identifies the processor, stores the level in vlActiveCpuVariant and returns
// VL_OK, or VL_WARN_CPU_NOT_IDENTIFIED without CPUID or for a vendor other than
// "GenuineIntel" (the level is set in both cases).
// The environment variable LV_VECTOR_LEVEL (0..4 or generic, sse, sse2, sse3,
// ssse3), read here, lowers the level for a whole run (a higher level than the
// processor's is ignored).
vlStatus vlSelectCpuVariant();

// The level LV_VECTOR_LEVEL's text asks for, capped at `selected`; `selected`
// for a null or unknown text.
vlCpuVariant vlForcedCpuVariant(const char* text, vlCpuVariant selected);

// ---------------------------------------------------------------------------
// CPUID source. Identification reads the processor through this interface so
// that tests can replay the registers of any processor.

struct vlCpuidRegs {
    U32 eax, ebx, ecx, edx;
};

struct vlCpuidSource {
    // 1 when the processor has the CPUID instruction.
    int (*hasCpuid)(const vlCpuidSource* self);
    // Executes CPUID with EAX = leaf, ECX = subleaf.
    vlCpuidRegs (*query)(const vlCpuidSource* self, U32 leaf, U32 subleaf);
};

// The processor this program runs on.
const vlCpuidSource* vlHostCpuidSource();

// The source the block kernels read their cache descriptors from (the host
// unless replaced). vlSetCacheCpuidSource installs another one (null restores the
// host) and returns the previous; tests use it to switch streaming paths on.
const vlCpuidSource* vlCacheCpuidSource();
const vlCpuidSource* vlSetCacheCpuidSource(const vlCpuidSource* source);

// ---------------------------------------------------------------------------
// Identification

struct vlCpuFeatures {
    I32 family;          // leaf 1 EAX bits 8-11
    I32 stepping;        // leaf 1 EAX bits 0-3
    I32 model;           // leaf 1 EAX bits 4-7
    I32 processorType;   // leaf 1 EAX bits 12-13
    I32 featureFlags;    // leaf 1 EDX
    I32 leaf2Eax;
    I32 leaf2Edx;
    I32 hasMmx;
    I32 hasSse;
    I32 hasSse2;
    I32 hasMultipleLogicalCpus;
    I32 hasSse3;
    I32 hasIntel64;
    I32 hasSsse3;
    I32 coresPerPackage;
};

// Processor type code 0..67 (see vlDetectCpuTypeFrom in vlCore.cpp).
typedef int vlCpuTypeCode;

int vlHasCpuid();
int vlIsGenuineIntel();
void vlReadCpuFeatures(vlCpuFeatures* features);  // assumes CPUID exists
int vlCoresPerPackage();
int vlCpuidCoreCount();
vlCpuTypeCode vlDetectCpuType();

int vlHasCpuidFrom(const vlCpuidSource* source);
int vlIsGenuineIntelFrom(const vlCpuidSource* source);
void vlReadCpuFeaturesFrom(const vlCpuidSource* source, vlCpuFeatures* features);
int vlCoresPerPackageFrom(const vlCpuidSource* source);
int vlCpuidCoreCountFrom(const vlCpuidSource* source);
vlCpuTypeCode vlDetectCpuTypeFrom(const vlCpuidSource* source);

// The level a type code maps to, before the feature cap.
vlCpuVariant vlVariantForCpuType(vlCpuTypeCode code);
// The highest level whose instructions the feature bits promise (each level
// needs all the instruction sets below it too).
vlCpuVariant vlHighestSupportedVariant(const vlCpuFeatures* features);
// Selection without side effects: writes the level to *variant and returns the
// status vlSelectCpuVariant would return.
vlStatus vlSelectCpuVariantFrom(const vlCpuidSource* source, vlCpuVariant* variant);

// ---------------------------------------------------------------------------
// Cache descriptors (CPUID leaf 2)

struct vlCacheDescriptor {
    U32 descriptor;  // only the low byte is compared; 0 ends a table
    I32 value;
};

// The value of the first table entry whose descriptor byte the processor
// reports, or -1 (leaf 2 incomplete after one execution, no descriptors, no match).
I32 vlLookupCacheDescriptor(const vlCacheDescriptor* table);
I32 vlLookupCacheDescriptorFrom(const vlCpuidSource* source, const vlCacheDescriptor* table);

// Bytes of the largest second- or third-level cache, or -1 when unknown (a
// vendor other than "GenuineIntel", or no cache found). The first listed leaf-2
// descriptor of the table below gives it; when leaf 2 lists none (newer
// processors list only 0xFF, "see leaf 4"), the largest data or unified cache
// of leaf 4 does. vlLargestCacheSize reads the source the block kernels use:
// the host once per run, a replaced source on every call.
I64 vlLargestCacheSize();
I64 vlLargestCacheSizeFrom(const vlCpuidSource* source);
// The leaf-4 part on its own: -1 when leaf 4 is missing or lists no data or
// unified cache.
I64 vlLargestCacheFromLeaf4From(const vlCpuidSource* source);

// The descriptor table the kernels use: {descriptor byte, size code}, size code
// c meaning (c >> 4) << ((c & 15) + 18) bytes, largest caches first.
extern const vlCacheDescriptor vlCacheDescriptorTable[];
I64 vlCacheSizeFromCode(I32 code);

// ---------------------------------------------------------------------------
// Processor-state helpers (host processor)

U32 vlCpuidMaxLeaf();
int vlHasTsc();
int vlHasMmx();
int vlHasSse();
int vlHasSse2();
int vlHasSse3();
int vlHasSsse3();
int vlHasMultipleLogicalCpus();
int vlHasIntel64();
U64 vlReadTimeStampCounter();
int vlHasDenormalsAreZero();

U16 vlGetX87ControlWord();
U16 vlGetX87StatusWord();
U16 vlClearX87Status();  // returns the status word, then clears the exception flags
U16 vlSetX87ControlBits(U16 value, U16 mask);
U16 vlSetX87ControlIfDifferent(U16 value, U16 mask);
void vlRestoreX87Control(U16 saved);

U32 vlGetMxcsr();
U32 vlSetMxcsrBits(U32 value, U32 mask);
U32 vlResetMxcsr();
U32 vlSetMxcsrRoundingIfDifferent(U32 value);
void vlRestoreMxcsr(U32 saved);

// The abstract encoding of the x87 words: exception bits invalid 0x10,
// denormal 0x80000, zero divide 0x8, overflow 0x4, underflow 0x2, inexact 0x1;
// rounding 0x300; precision 0x30000; infinity control 0x40000.
U32 vlSetX87ControlAbstract(U32 value, U32 mask);
U32 vlGetX87StatusAbstract();
U32 vlClearX87StatusAbstract();

int vlIsNaN_F64(F64 value);
int vlIsFinite_F64(F64 value);

// ---------------------------------------------------------------------------
// Aligned allocation: the transform and correlation buffers and every big
// sample buffer of the program

struct vlAllocator {
    void* (*allocate)(size_t bytes);
    void* (*allocateZeroed)(size_t count, size_t size);
    void* (*reallocate)(void* block, size_t bytes);
    void (*release)(void* block);
};

// The run-time's malloc, calloc, realloc and free. Only tests replace it (to
// make allocations fail), and they put it back.
extern vlAllocator vlAllocatorTable;

// Blocks of this size and above are aligned to it and advised for transparent
// huge pages (a first touch of fresh memory then costs one fault per 2 MiB
// instead of one per 4 KiB page). Nothing depends on the advice being taken.
inline constexpr size_t vlHugeBlockBytes = size_t{2} << 20;

// Blocks aligned to 32 bytes (to vlHugeBlockBytes from that size on). Null for
// a size of 0, a size whose byte count does not fit, or a failed allocation.
// Free with vlAlignedFree (null is ignored).
void* vlAlignedAlloc(size_t bytes);
CF32* vlAlignedAlloc_CF32(size_t count);
// The byte count a block was allocated with (0 for null): what an owner may
// reuse it for.
size_t vlAlignedSize(const void* block);
void vlAlignedFree(void* block);
