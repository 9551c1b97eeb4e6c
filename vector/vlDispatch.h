#pragma once
// The dispatch pattern shared by every primitive. See vector/README.md.
//
// In a family header:
//     VL_PRIMITIVE(vlStatus, vlCopy_U8, (const U8* src, U8* dst, int len))
// declares the entry point vlCopy_U8, its five level implementations
// vlCopy_U8_Generic ... vlCopy_U8_SSSE3, the pointer type vlCopy_U8_Fn and the
// constant table vlCopy_U8_Table. VL_LEVELS does the same without an entry point
// (primitives that only have a table).
//
// In the family's dispatch .cpp (compiled without level flags):
//     VL_DISPATCH(vlStatus, vlCopy_U8, (const U8* src, U8* dst, int len), (src, dst, len))
// defines the table from the five level names and the entry point; use
// VL_TABLE when the primitive has no entry point, or VL_DISPATCH_SLOTS /
// VL_TABLE_SLOTS to put other functions into the slots.

#include "vector/vlCore.h"

#define VL_LEVELS(ret, name, params)                                     \
    ret name##_Generic params;                                           \
    ret name##_SSE params;                                               \
    ret name##_SSE2 params;                                              \
    ret name##_SSE3 params;                                              \
    ret name##_SSSE3 params;                                             \
    typedef ret(*name##_Fn) params;                                      \
    extern const name##_Fn name##_Table[VL_CPU_VARIANT_COUNT];

#define VL_PRIMITIVE(ret, name, params) \
    ret name params;                    \
    VL_LEVELS(ret, name, params)

#define VL_TABLE_SLOTS(name, generic, sse, sse2, sse3, ssse3) \
    const name##_Fn name##_Table[VL_CPU_VARIANT_COUNT] = {generic, sse, sse2, sse3, ssse3};

#define VL_TABLE(name) \
    VL_TABLE_SLOTS(name, name##_Generic, name##_SSE, name##_SSE2, name##_SSE3, name##_SSSE3)

// The entry point does nothing but pick the slot: with optimisation it becomes
// one load and an indirect tail jump, and the implementation's status goes
// straight back to the caller.
#define VL_DISPATCH_SLOTS(ret, name, params, args, generic, sse, sse2, sse3, ssse3) \
    VL_TABLE_SLOTS(name, generic, sse, sse2, sse3, ssse3)                          \
    ret name params { return name##_Table[vlActiveCpuVariant] args; }

#define VL_DISPATCH(ret, name, params, args)                                     \
    VL_DISPATCH_SLOTS(ret, name, params, args, name##_Generic, name##_SSE,      \
                      name##_SSE2, name##_SSE3, name##_SSSE3)
