#pragma once
// Unaligned scalar loads and stores for the level implementations.
//
// Primitives accept any address, so a typed pointer may be misaligned and must
// not be dereferenced; these helpers compile to single moves. Everything in this
// header has internal linkage on purpose: level files are compiled with
// different instruction sets, and a shared out-of-line copy could be one built
// for a later level.

#include <cstring>

#include "vector/vlTypes.h"

namespace {

template <typename T>
inline T vlLoad(const void* p) {
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

template <typename T>
inline void vlStore(void* p, T v) {
    std::memcpy(p, &v, sizeof v);
}

inline U32 vlBitsOf(F32 v) { return vlLoad<U32>(&v); }
inline U64 vlBitsOf(F64 v) { return vlLoad<U64>(&v); }
inline F32 vlF32FromBits(U32 b) { return vlLoad<F32>(&b); }
inline F64 vlF64FromBits(U64 b) { return vlLoad<F64>(&b); }

inline bool vlIsAligned(const void* p, size_t a) {
    return (reinterpret_cast<uintptr_t>(p) & (a - 1)) == 0;
}

inline size_t vlMisalign(const void* p, size_t a) {
    return static_cast<size_t>(reinterpret_cast<uintptr_t>(p) & (a - 1));
}

// The checks of a primitive with one source and one destination.
inline vlStatus vlCheckSrcDst(const void* src, const void* dst, int len) {
    if (!src || !dst) return VL_ERR_NULL_POINTER;
    return len < 1 ? VL_ERR_BAD_LENGTH : VL_OK;
}

}  // namespace
