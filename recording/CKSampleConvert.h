#pragma once
// Conversions between samples in memory (floats) and the integers that the
// recording formats store. Stored integers are little-endian whatever the
// host. Buffers of any length are taken; the work goes through the array math
// in pieces that bound the scratch memory. Errors are those of the array math
// and of allocation (code 1).

#include <cstddef>
#include <cstdint>

namespace CKSampleConvert {

// stored[i] = values[i] * factor, limited to +-32767 and rounded to nearest
// (ties to even). A value that is not a number is stored as 0; a factor that is
// not finite stores zeros (a scale of 0 leaves nothing to recover anyway).
// -32768 is never written, so the range stays symmetric.
void StoreInt16(const float* values, std::size_t n, float factor, int16_t* stored);

// The same for n complex samples (pairs of floats), the parts stored apart:
// iStored[k] from pairs[2k] and qStored[k] from pairs[2k + 1], as StoreInt16
// stores them.
void StoreInt16Pair(const float* pairs, std::size_t n, float factor, int16_t* iStored, int16_t* qStored);

// Blocks of samples of this size and more are written past the cache by the
// loads below when the reader asks for it, and by the stores that take a
// `stream` argument. The readers fill blocks for other threads (the data
// manager reads for the export, the search, playback), and the export stores
// blocks for the thread behind it that writes them to the file: written
// through the cache, each line of a block that big would first be taken
// from the core that read the block before in the same buffer, and then
// taken back by the reader; written past the cache it is written once and
// read once. Small blocks (a playback spectrum's) stay in the cache.
constexpr std::size_t kStreamBytes = std::size_t{256} << 10;
inline bool StreamsBlock(std::size_t bytes) { return bytes >= kStreamBytes; }

// The bytes of WARP files from n complex samples (pairs of floats): stored[i]
// = the real part * factor + 128 in single precision, limited to 0..255 and
// rounded to nearest (ties to even). A value that is not a number is stored
// as 128 (the byte of 0).
void StoreRealPartsAsBytes(const float* pairs, std::size_t n, float factor, uint8_t* stored);

// values[i] = stored[i] * factor in single precision. stored is brought to the
// host's order in place. `stream`: see kStreamBytes (the values are the same).
void LoadInt16(int16_t* stored, std::size_t n, float factor, float* values, bool stream = false);

// The two channels of a recording stored apart, joined: values[2k] =
// i[k] * iFactor and values[2k + 1] = q[k] * qFactor, each as LoadInt16 forms
// it. i and q are brought to the host's order in place.
void LoadInt16Pair(int16_t* i, int16_t* q, std::size_t n, float iFactor, float qFactor, float* values,
                   bool stream = false);

// stored[i] = values[i] / scaling (in double precision, rounded to a float),
// rounded half away from zero; quotients beyond the int32 range saturate to
// it, and one that is not a number is stored as 0. `stream`: see
// kStreamBytes (the integers are the same; the baseline loops ignore it).
void StoreInt32(const float* values, std::size_t n, double scaling, int32_t* stored, bool stream = false);

// The parts of n complex samples (pairs of floats) apart, as little-endian
// floats: real[k] = pairs[2k], imag[k] = pairs[2k + 1]. `stream`: see
// kStreamBytes (taken where real and imag lie alike against 16 bytes).
void SplitParts(const float* pairs, std::size_t n, float* real, float* imag, bool stream = false);

// values[i] = (float)stored[i] * scaling in double precision, rounded to a
// float. stored is brought to the host's order in place.
void LoadInt32(int32_t* stored, std::size_t n, float scaling, float* values, bool stream = false);

// For the tests and benchmarks: whether the conversions may take their AVX2
// loops (they do by default where the processor has AVX2; otherwise the
// baseline loops, which give the same results). A load written past the
// cache takes neither. True when AVX2 loops exist here.
bool AllowWideVectors(bool allowed);

} // namespace CKSampleConvert
