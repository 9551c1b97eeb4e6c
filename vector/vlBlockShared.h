#pragma once
// Pieces of the SSE2 block kernels that the SSE3 and SSSE3 kernels reuse.

#include "vector/vlTypes.h"

// Streams the rest of a large copy (s and d advance, n shrinks to the last 0..15
// bytes, which the caller copies) when the largest cache is known and the whole
// block of `total` bytes is at least half of it; returns false, touching
// nothing, otherwise. One byte of every `lineStep` source bytes is read before
// each block is copied. Ends with a store fence.
bool vlStreamCopy_SSE2(const U8*& s, U8*& d, size_t& n, size_t total, size_t lineStep);
