#pragma once
// Block kernels: every copy, zero-fill and pattern fill of the library ends in
// one of these. A level's primitives call only the kernels of their own level.
// Counts are size_t; the kernels accept any address and any count (0 included)
// and return the destination. Source and destination must not overlap.

#include "vector/vlTypes.h"

#define VL_BLOCK_KERNELS(L)                                              \
    void* vlCopyBytes_##L(const void* src, void* dst, size_t bytes);     \
    void* vlZeroBytes_##L(void* dst, size_t bytes);                      \
    void* vlFill32_##L(U32 value, void* dst, size_t count);              \
    void* vlFill64_##L(U64 value, void* dst, size_t count);

VL_BLOCK_KERNELS(Generic)
VL_BLOCK_KERNELS(SSE)  // choose among the SSE kernels below by size
VL_BLOCK_KERNELS(SSE2)
VL_BLOCK_KERNELS(SSE3)
VL_BLOCK_KERNELS(SSSE3)

#undef VL_BLOCK_KERNELS

// The SSE level has several kernels per operation.
void* vlCopyBytes_SSE_Small(const void* src, void* dst, size_t bytes);
void* vlCopyBytes_SSE_Medium(const void* src, void* dst, size_t bytes);  // streams
void* vlCopyBytes_SSE_Large(const void* src, void* dst, size_t bytes);   // pages + prefetch
void* vlZeroBytes_SSE_Ordinary(void* dst, size_t bytes);
void* vlZeroBytes_SSE_Stream(void* dst, size_t bytes);
void* vlFill32_SSE_Ordinary(U32 value, void* dst, size_t count);
void* vlFill32_SSE_Stream(U32 value, void* dst, size_t count);
void* vlFill64_SSE_Ordinary(U64 value, void* dst, size_t count);
void* vlFill64_SSE_Stream(U64 value, void* dst, size_t count);
// Touches the first and last byte of every 4096-byte page of the block and
// prefetches it, non-temporally, 32 bytes at a time.
void vlPrefetchPages(const void* block, size_t bytes);

// Size switches of the SSE level, in bytes.
inline constexpr size_t VL_SSE_COPY_MEDIUM_FROM = 8192;
inline constexpr size_t VL_SSE_COPY_LARGE_FROM = 16384;
inline constexpr size_t VL_SSE_COPY_LARGE_PAGED_FROM = 20480;
inline constexpr size_t VL_SSE_STREAM_FILL_FROM = 20480;

// Streaming decisions of the SSE2, SSE3 and SSSE3 levels.
inline constexpr size_t VL_SSE2_COPY_STREAM_ABOVE = 131072;     // bytes, strictly above
inline constexpr size_t VL_SSE3_COPY_STREAM_FROM = 524288;      // bytes
inline constexpr size_t VL_SSSE3_COPY_STREAM_FROM = 1048576;    // bytes
inline constexpr size_t VL_COPY_STREAM_BLOCK = 262144;          // bytes per streamed block
inline constexpr size_t VL_ZERO_STREAM_ABOVE = 524288;          // bytes, strictly above
inline constexpr size_t VL_FILL32_STREAM_ABOVE = 262144;        // elements, strictly above
inline constexpr size_t VL_FILL64_STREAM_ABOVE = 131072;        // elements, strictly above
