#include "dsp/CKCorrelate.h"

#include "framework/CKError.h"
#include "signal/CKArrayMath.h"
#include "signal/CKSignalAlloc.h"
#include "signal/CKSignalBuffer.h"
#include "vector/transform/vlCorrelate.h"
#include "vector/vlMath.h"
#include "vector/vlCore.h"
#include "vector/vlMagnitudeLanes.h"
#include "vector/vlReduce.h"
#include "vector/vlTransform.h"

#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>
#include <new>

using cksignal::AllocBuffer;
using cksignal::FreeBuffer;
using cksignal::NewObject;

namespace {
const char kVectorError[] = "Error in vector math library routine.";

inline const CF32* AsCF32(const CKComplex* p)
{
    return reinterpret_cast<const CF32*>(p);
}

// Largest of magnitudes[first..first+count-1] (count > 0) and its first lag.
int ArgMax(const float* magnitudes, int first, int count, float* value)
{
    int index = 0;
    if (vlFindMaxWithIndex_F32(magnitudes + first, count, value, &index) != VL_OK)
        throw new CKError(kVectorError);
    return first + index;
}

// Whether the vector library runs at one of its SIMD levels, whose element
// rules the loops below follow value for value (the generic level's
// magnitudes are taken in double).
bool SimdLevel()
{
    return vlActiveCpuVariant >= VL_CPU_SSE;
}

// What the vector library's in-place scaling of a real array by s leaves, at
// every level: the array as it is for a factor of 1 (or not a number), zeros
// for a factor of 0, each element times s (rounded once) otherwise.
struct Scaling {
    enum Kind { AsIs, Zero, Times } kind;
    float s;
};

Scaling ScalingOf(float s)
{
    if (!(s < 1.0f || s > 1.0f))
        return {Scaling::AsIs, s};
    if (s == 0.0f)
        return {Scaling::Zero, s};
    return {Scaling::Times, s};
}

// x times (s + 0i) as the vector library's in-place complex scaling forms it
// at the active level (it has no shortcut for 1 or 0): the SIMD levels add
// x s and the swapped x (0, -0) in single precision, the generic level forms
// the complex product in double and rounds it once.
CKComplex ScaledCoefficient(CKComplex x, float s)
{
    if (SimdLevel()) {
        const float a = x.re * s, b = x.im * -0.0f, c = x.im * s, d = x.re * 0.0f;
        return CKComplex(a + b, c + d);
    }
    const double re = static_cast<double>(x.re) * s - static_cast<double>(x.im) * 0.0f;
    const double im = static_cast<double>(x.re) * 0.0f + static_cast<double>(x.im) * s;
    return CKComplex(static_cast<float>(re), static_cast<float>(im));
}

// The first lag from `from` to `last` whose magnitude (times s when
// `times`) is at or above the threshold, last + 1 when there is none. The
// products and comparisons are those of one element at a time; only the
// scan goes eight lags a step.
template <bool times>
int NextAtOrAboveT(const float* m, int from, int last, float s, float threshold)
{
    int i = from;
    const __m128 t = _mm_set1_ps(threshold);
    const __m128 f = _mm_set1_ps(s);
    for (; i + 8 <= last + 1; i += 8) {
        __m128 a = _mm_loadu_ps(m + i);
        __m128 b = _mm_loadu_ps(m + i + 4);
        if (times) {
            a = _mm_mul_ps(a, f);
            b = _mm_mul_ps(b, f);
        }
        const int mask = _mm_movemask_ps(_mm_cmpge_ps(a, t)) | (_mm_movemask_ps(_mm_cmpge_ps(b, t)) << 4);
        if (mask)
            return i + __builtin_ctz(static_cast<unsigned>(mask));
    }
    for (; i <= last; ++i) {
        const float v = times ? m[i] * s : m[i];
        if (v >= threshold)
            return i;
    }
    return last + 1;
}

int NextAtOrAbove(const float* m, int from, int last, float threshold)
{
    return NextAtOrAboveT<false>(m, from, last, 1.0f, threshold);
}

int NextScaledAtOrAbove(const float* m, int from, int last, float s, float threshold)
{
    return NextAtOrAboveT<true>(m, from, last, s, threshold);
}

// Whether lag i, of magnitude mi, is the first largest of the magnitudes
// (times s when `times`) of lags left..right: 1 when it is, 0 when an
// earlier one is not below it or a later one above it, -1 when one of them
// is not a number. The products and comparisons are those of one lag at a
// time; only the walk goes four lags a step.
template <bool times>
int WindowVerdict(const float* m, int left, int i, int right, float mi, float s)
{
    const __m128 vi = _mm_set1_ps(mi);
    const __m128 f = _mm_set1_ps(s);
    __m128 unordered = _mm_setzero_ps();
    __m128 against = _mm_setzero_ps();
    bool nan = false, beaten = false;
    int j = left;
    for (; j + 4 <= i; j += 4) {
        __m128 v = _mm_loadu_ps(m + j);
        if (times)
            v = _mm_mul_ps(v, f);
        unordered = _mm_or_ps(unordered, _mm_cmpunord_ps(v, v));
        against = _mm_or_ps(against, _mm_cmpnlt_ps(v, vi));
    }
    for (; j < i; ++j) {
        const float v = times ? m[j] * s : m[j];
        nan = nan || v != v;
        beaten = beaten || !(v < mi);
    }
    for (j = i + 1; j + 4 <= right + 1; j += 4) {
        __m128 v = _mm_loadu_ps(m + j);
        if (times)
            v = _mm_mul_ps(v, f);
        unordered = _mm_or_ps(unordered, _mm_cmpunord_ps(v, v));
        against = _mm_or_ps(against, _mm_cmpgt_ps(v, vi));
    }
    for (; j <= right; ++j) {
        const float v = times ? m[j] * s : m[j];
        nan = nan || v != v;
        beaten = beaten || v > mi;
    }
    if (nan || _mm_movemask_ps(unordered))
        return -1;
    return beaten || _mm_movemask_ps(against) ? 0 : 1;
}

// t[k] = h[k] w[k], k < n, as the vector library's in-place complex product
// (w copied to t, then h multiplied in) forms it at the SSE3 levels:
// (h.re w.re - h.im w.im, h.im w.re + h.re w.im), each product and sum
// rounded to single. One pass instead of a copy and a product.
void ProductInto(const CKComplex* h, const CKComplex* w, CKComplex* t, int n)
{
    const float* hs = &h[0].re;
    const float* ws = &w[0].re;
    float* ts = &t[0].re;
    int k = 0;
    for (; k + 4 <= n; k += 4) {
        const __m128 h0 = _mm_loadu_ps(hs + 2 * k), h1 = _mm_loadu_ps(hs + 2 * k + 4);
        const __m128 w0 = _mm_loadu_ps(ws + 2 * k), w1 = _mm_loadu_ps(ws + 2 * k + 4);
        const __m128 hre = _mm_shuffle_ps(h0, h1, _MM_SHUFFLE(2, 0, 2, 0));
        const __m128 him = _mm_shuffle_ps(h0, h1, _MM_SHUFFLE(3, 1, 3, 1));
        const __m128 wre = _mm_shuffle_ps(w0, w1, _MM_SHUFFLE(2, 0, 2, 0));
        const __m128 wim = _mm_shuffle_ps(w0, w1, _MM_SHUFFLE(3, 1, 3, 1));
        const __m128 re = _mm_sub_ps(_mm_mul_ps(hre, wre), _mm_mul_ps(him, wim));
        const __m128 im = _mm_add_ps(_mm_mul_ps(him, wre), _mm_mul_ps(hre, wim));
        _mm_storeu_ps(ts + 2 * k, _mm_unpacklo_ps(re, im));
        _mm_storeu_ps(ts + 2 * k + 4, _mm_unpackhi_ps(re, im));
    }
    for (; k < n; ++k) {
        const float a = h[k].re * w[k].re, b = h[k].im * w[k].im, c = h[k].im * w[k].re, e = h[k].re * w[k].im;
        t[k] = CKComplex(a - b, c + e);
    }
}

// magnitudes[k] = |c[k]| for k < count (count > 0), as the vector library's
// SIMD levels give them, and the largest with its first index, as its
// maximum search gives it for values that are numbers. False when a
// magnitude is not a number: the caller then asks the library for the
// maximum.
bool MagnitudesAndPeak(const CKComplex* c, float* magnitudes, int count, float* largest, int* index)
{
    const float* src = &c[0].re;
    __m128 best = _mm_setzero_ps(); // no magnitude lies below 0
    __m128 unordered = _mm_setzero_ps();
    int k = 0;
    for (; k + 4 <= count; k += 4) {
        const __m128 lo = _mm_loadu_ps(src + 2 * k);
        const __m128 hi = _mm_loadu_ps(src + 2 * k + 4);
        const __m128 v = vl::MagnitudeLanes(_mm_shuffle_ps(lo, hi, _MM_SHUFFLE(2, 0, 2, 0)),
                                        _mm_shuffle_ps(lo, hi, _MM_SHUFFLE(3, 1, 3, 1)));
        _mm_storeu_ps(magnitudes + k, v);
        unordered = _mm_or_ps(unordered, _mm_cmpunord_ps(v, v));
        best = _mm_max_ps(best, v);
    }
    if (k < count) {
        // The last one to three as one padded group (the library's own way
        // with a short tail).
        alignas(16) float parts[8] = {1.0f, 0.0f, 1.0f, 0.0f, 1.0f, 0.0f, 1.0f, 0.0f};
        for (int j = k; j < count; ++j) {
            parts[2 * (j - k)] = src[2 * j];
            parts[2 * (j - k) + 1] = src[2 * j + 1];
        }
        const __m128 lo = _mm_load_ps(parts);
        const __m128 hi = _mm_load_ps(parts + 4);
        alignas(16) float v[4];
        _mm_store_ps(v, vl::MagnitudeLanes(_mm_shuffle_ps(lo, hi, _MM_SHUFFLE(2, 0, 2, 0)),
                                       _mm_shuffle_ps(lo, hi, _MM_SHUFFLE(3, 1, 3, 1))));
        for (int j = k; j < count; ++j) {
            magnitudes[j] = v[j - k];
            if (v[j - k] != v[j - k])
                return false;
        }
    }
    if (_mm_movemask_ps(unordered))
        return false;
    // The largest value, then the first lag that holds it: the first
    // occurrence, as the library's rule (a later value replaces only a
    // smaller one) finds it.
    alignas(16) float lanes[4];
    _mm_store_ps(lanes, best);
    float value = magnitudes[0];
    for (int l = 0; l < 4; ++l)
        value = lanes[l] > value ? lanes[l] : value;
    for (int j = k; j < count; ++j)
        value = magnitudes[j] > value ? magnitudes[j] : value;
    const __m128 wanted = _mm_set1_ps(value);
    int j = 0;
    for (; j + 4 <= count; j += 4) {
        const int mask = _mm_movemask_ps(_mm_cmpeq_ps(_mm_loadu_ps(magnitudes + j), wanted));
        if (mask) {
            j += __builtin_ctz(static_cast<unsigned>(mask));
            break;
        }
    }
    while (j < count && magnitudes[j] != value)
        ++j;
    *largest = value;
    *index = j;
    return true;
}

// The largest magnitude |c[k]| of each piece of `piece` lags (a multiple of
// four) of c[0..count-1] (count > 0; the last piece perhaps shorter) into
// largest[], without forming or storing the magnitudes: each sum of squares
// re^2 + im^2 is formed as the magnitude's lanes form it, and where every sum
// is normal and finite each magnitude is its sum's root, rounded once, so a
// piece's largest is the root of its largest sum (the rounded root is
// monotone). False, with largest[] undefined, when a sum is zero, subnormal,
// infinite or not a number, or the block is loud enough that the sums'
// running total overflows: the caller then takes the magnitudes themselves.
bool PieceLargest(const CKComplex* c, int count, int piece, float* largest)
{
    const float* src = &c[0].re;
    const __m128 minNormal = _mm_set1_ps(1.17549435e-38f); // 2^-126
    __m128 low = _mm_set1_ps(INFINITY);
    __m128 total = _mm_setzero_ps(); // not finite once a sum is infinite or not a number
    auto sums = [](__m128 lo, __m128 hi) {
        const __m128 re = _mm_shuffle_ps(lo, hi, _MM_SHUFFLE(2, 0, 2, 0));
        const __m128 im = _mm_shuffle_ps(lo, hi, _MM_SHUFFLE(3, 1, 3, 1));
        return _mm_add_ps(_mm_mul_ps(re, re), _mm_mul_ps(im, im));
    };
    int k = 0, p = 0;
    while (k < count) {
        const int end = count - k < piece ? count : k + piece;
        __m128 best = _mm_setzero_ps();
        for (; k + 4 <= end; k += 4) {
            const __m128 sq = sums(_mm_loadu_ps(src + 2 * k), _mm_loadu_ps(src + 2 * k + 4));
            total = _mm_add_ps(total, sq);
            low = _mm_min_ps(low, sq);
            best = _mm_max_ps(best, sq);
        }
        if (k < end) {
            // The last one to three, the lanes past the end repeating the
            // last value (which changes no least or largest).
            alignas(16) float parts[8];
            for (int j = 0; j < 4; ++j) {
                const int at = k + j < end ? k + j : end - 1;
                parts[2 * j] = src[2 * at];
                parts[2 * j + 1] = src[2 * at + 1];
            }
            const __m128 sq = sums(_mm_load_ps(parts), _mm_load_ps(parts + 4));
            total = _mm_add_ps(total, sq);
            low = _mm_min_ps(low, sq);
            best = _mm_max_ps(best, sq);
            k = end;
        }
        best = _mm_max_ps(best, _mm_movehl_ps(best, best));
        best = _mm_max_ss(best, _mm_shuffle_ps(best, best, _MM_SHUFFLE(1, 1, 1, 1)));
        largest[p++] = _mm_cvtss_f32(_mm_sqrt_ss(best));
    }
    const __m128 finite = _mm_cmplt_ps(total, _mm_set1_ps(INFINITY)); // false for NaN too
    const __m128 normal = _mm_cmpge_ps(low, minNormal);
    return _mm_movemask_ps(_mm_and_ps(finite, normal)) == 0xF;
}

} // namespace

// ------------------------------------------------------------- CKIntCpxList

CKIntCpxList::~CKIntCpxList()
{
    FreeBuffer(ints);
    FreeBuffer(values);
}

void CKIntCpxList::Add(int value, CKComplex c)
{
    try {
        if (count == capacity_) {
            const int grown = capacity_ < 8 ? 8 : capacity_ * 2;
            int* newInts = AllocBuffer<int>(static_cast<std::size_t>(grown));
            CKComplex* newValues = nullptr;
            try {
                newValues = AllocBuffer<CKComplex>(static_cast<std::size_t>(grown));
            } catch (CKError*) {
                FreeBuffer(newInts);
                throw;
            }
            if (count > 0) {
                std::memcpy(newInts, ints, sizeof(int) * static_cast<std::size_t>(count));
                std::memcpy(newValues, values, sizeof(CKComplex) * static_cast<std::size_t>(count));
            }
            FreeBuffer(ints);
            FreeBuffer(values);
            ints = newInts;
            values = newValues;
            capacity_ = grown;
        }
        ints[count] = value;
        values[count] = c;
        ++count;
    } catch (CKError* e) {
        e->AddFunctionName("CKIntCpxList::Add");
        throw;
    }
}

void CKIntCpxList::GetIntCpx(int index, int* value, CKComplex* c) const
{
    if (index < 0 || index > count - 1)
        throw new CKError("Invalid index.", "CKIntCpxList::GetIntCpx");
    if (value)
        *value = ints[index];
    if (c)
        *c = values[index];
}

void CKIntCpxList::Clear()
{
    FreeBuffer(ints);
    FreeBuffer(values);
    ints = nullptr;
    values = nullptr;
    count = 0;
    capacity_ = 0;
}

// -------------------------------------------------------------- CKCorrelate

CKCorrelate::CKCorrelate()
{
    try {
        maxima = NewObject<CKIntCpxList>();
    } catch (CKError* e) {
        e->AddFunctionName("CKCorrelate::CKCorrelate");
        throw;
    }
}

CKCorrelate::~CKCorrelate()
{
    FreeBuffer(refSpectrum_);
    FreeBuffer(blockWork_);
    delete maxima;
    FreeBuffer(magnitudes);
    FreeBuffer(coefficients);
}

void CKCorrelate::ReleaseArrays()
{
    FreeBuffer(magnitudes);
    FreeBuffer(coefficients);
    magnitudes = nullptr;
    coefficients = nullptr;
    lagCapacity_ = 0;
    numLags = 0;
    peakIndex = 0;
    peakValue = CKComplex();
    blockLags_ = 0;
    unwrittenPieces_ = 0;
    deferring_ = false;
}

void CKCorrelate::FindPeak()
{
    float largest = 0.0f;
    peakIndex = ArgMax(magnitudes, 0, numLags, &largest);
    peakValue = coefficients[peakIndex];
}

void CKCorrelate::StartLags(int lags, int R)
{
    // The arrays of an earlier call are kept when they are large enough:
    // a search correlates block after block of the same size, and fresh
    // memory costs more than the correlation's own work.
    state = 1;
    numLags = 0;
    peakIndex = 0;
    peakValue = CKComplex();
    blockLags_ = 0;
    unwrittenPieces_ = 0;
    deferring_ = false;
    if (lags > lagCapacity_) {
        ReleaseArrays();
        coefficients = AllocBuffer<CKComplex>(static_cast<std::size_t>(lags));
        magnitudes = AllocBuffer<float>(static_cast<std::size_t>(lags));
        lagCapacity_ = lags;
    }
    numLags = lags;
    refLen = R;
}

bool CKCorrelate::UseOverlapSave(int R, int X, int lags)
{
    // Below 256 samples the vector library always sums directly, and from
    // about 32 samples on transforms are far cheaper once there are many
    // lags. From 256 samples on the library's own rule decides (direct sums
    // for few lags), but the transforms run here: their plan, buffers and
    // reference spectrum stay from block to block of a search, and the
    // magnitudes and the peak are taken while each block is in the cache.
    if (R < kOverlapSaveMinRef)
        return false;
    if (R < kOverlapSaveMaxRef)
        return static_cast<long long>(lags) >= kOverlapSaveMinLagsPerSample * static_cast<long long>(R);
    // Transforms of at least 2 R points, within the FFT's largest.
    if (R > CKFFT::kMaxPoints / 2)
        return false;
    return static_cast<double>(lags) * R / X >= VL_XCORR_FFT_RATIO;
}

int CKCorrelate::OverlapSaveOrder(int R, int lags)
{
    // Each block of N points costs about N log2 N and yields N - R + 1 lags;
    // the reference's own transform costs one more. Blocks of 2 R to 4 R
    // points waste much of each transform on the reference's overlap, longer
    // ones fewer transforms; beyond 2^16 points (or 4 R) they leave the cache
    // for little gain.
    const long long needed = static_cast<long long>(lags) + R - 1;
    int lo = 1;
    while ((1LL << lo) < 2LL * R)
        ++lo;
    int hi = lo;
    while (hi < CKFFT::kMaxOrder && ((1LL << hi) < 4LL * R || hi < 16) && (1LL << hi) < needed)
        ++hi;
    int best = lo;
    double bestCost = 0.0;
    for (int order = lo; order <= hi; ++order) {
        const long long n = 1LL << order;
        const long long step = n - R + 1;
        const long long blocks = (lags + step - 1) / step;
        double cost = static_cast<double>(blocks + 1) * static_cast<double>(n) * order;
        // An odd order ends in a radix-2 stage, an extra pass over the block.
        if (order & 1)
            cost *= 1.06;
        if (order == lo || cost < bestCost) {
            best = order;
            bestCost = cost;
        }
    }
    return best;
}

void CKCorrelate::ReferenceSpectrum(CKBlockFFT& fft, const CKComplex* r, int R, int N, CKComplex* h)
{
    CKArrayMath::CopyArray(r, R, h);
    CKArrayMath::ZeroFill(h + R, N - R);
    fft.Forward(h, h);
    const float scale = 1.0f / static_cast<float>(N);
    for (int k = 0; k < N; ++k) {
        h[k].re *= scale;
        h[k].im *= -scale;
    }
}

void CKCorrelate::BlockSpectrum(CKBlockFFT& fft, const CKComplex* x, int start, long long available, int N,
                                CKComplex* w)
{
    const long long left = available - start;
    if (left >= N) {
        fft.Forward(x + start, w);
    } else {
        const int take = static_cast<int>(left);
        CKArrayMath::CopyArray(x + start, take, w);
        CKArrayMath::ZeroFill(w + take, N - take);
        fft.Forward(w, w);
    }
}

void CKCorrelate::TakeBlock(CKBlockFFT& fft, CKComplex* product, int start, int count, int N, float& largest)
{
    CKComplex* c = coefficients + start;
    if (static_cast<long long>(start) + N <= lagCapacity_) {
        // Straight into place: the values past this block's lags are
        // overwritten by the next block.
        fft.Inverse(product, c);
    } else {
        fft.Inverse(product, product);
        CKArrayMath::CopyArray(product, count, c);
    }
    // Where the block's largest magnitudes are known from the sums of
    // squares alone, the magnitudes wait until something reads them; only
    // those of the piece that holds a new peak are written now.
    const int block = blockLags_ > 0 ? start / blockLags_ : 0;
    if (deferring_ && count > 0 && SimdLevel()) {
        float* pieces = pieceLargest_.get() + static_cast<std::size_t>(block) * piecesPerBlock_;
        if (PieceLargest(c, count, kPieceLags, pieces)) {
            const int n = (count + kPieceLags - 1) / kPieceLags;
            float value = pieces[0];
            for (int p = 1; p < n; ++p)
                value = pieces[p] > value ? pieces[p] : value;
            blockLargest_.get()[block] = value;
            std::memset(pieceUnwritten_.get() + static_cast<std::size_t>(block) * piecesPerBlock_, 1,
                        static_cast<std::size_t>(n));
            unwrittenPieces_ += n;
            if (start == 0 || value > largest) {
                // The first lag of the largest magnitude lies in the first
                // piece that holds it.
                int p = 0;
                while (pieces[p] != value)
                    ++p;
                const int first = start + p * kPieceLags;
                FillLags(first, first);
                int at = first;
                while (magnitudes[at] != value)
                    ++at;
                largest = value;
                peakIndex = at;
            }
            return;
        }
    }
    // The block's magnitudes and its share of the peak while it is hot, in
    // one pass where the library's element rules allow.
    float value = 0.0f;
    int at = 0;
    // The block's largest for the search of the lags above a threshold,
    // unknown (+inf) where a magnitude is not a number.
    float known = std::numeric_limits<float>::infinity();
    if (count > 0 && SimdLevel() && MagnitudesAndPeak(c, magnitudes + start, count, &value, &at)) {
        at += start;
        known = value;
    } else {
        if (vlMagnitude_CF32(AsCF32(c), magnitudes + start, count) != VL_OK)
            throw new CKError(kVectorError);
        at = ArgMax(magnitudes, start, count, &value);
    }
    if (blockLags_ > 0) {
        blockLargest_.get()[block] = known;
        if (deferring_) {
            // Written: every piece is scanned where the block may pass.
            std::memset(pieceUnwritten_.get() + static_cast<std::size_t>(block) * piecesPerBlock_, 0,
                        static_cast<std::size_t>(piecesPerBlock_));
            std::fill_n(pieceLargest_.get() + static_cast<std::size_t>(block) * piecesPerBlock_, piecesPerBlock_,
                        std::numeric_limits<float>::infinity());
        }
    }
    if (start == 0 || value > largest) {
        largest = value;
        peakIndex = at;
    }
}

void CKCorrelate::KeepBlockLargest(int step, int lags, bool defer)
{
    const std::size_t blocks = static_cast<std::size_t>((lags + step - 1) / step);
    blockLargest_.Room(blocks);
    piecesPerBlock_ = (step + kPieceLags - 1) / kPieceLags;
    if (defer) {
        pieceUnwritten_.Room(blocks * static_cast<std::size_t>(piecesPerBlock_));
        pieceLargest_.Room(blocks * static_cast<std::size_t>(piecesPerBlock_));
    }
    blockLags_ = step;
    unwrittenPieces_ = 0;
    deferring_ = defer;
}

void CKCorrelate::FillLags(int first, int last)
{
    if (unwrittenPieces_ == 0 || blockLags_ <= 0)
        return;
    first = first > 0 ? first : 0;
    last = last < numLags - 1 ? last : numLags - 1;
    unsigned char* unwritten = pieceUnwritten_.get();
    for (int lag = first; lag <= last;) {
        const int block = lag / blockLags_;
        const int blockStart = block * blockLags_;
        const int piece = (lag - blockStart) / kPieceLags;
        const int start = blockStart + piece * kPieceLags;
        int end = start + kPieceLags - 1;
        end = end < blockStart + blockLags_ - 1 ? end : blockStart + blockLags_ - 1;
        end = end < numLags - 1 ? end : numLags - 1;
        unsigned char& mark = unwritten[static_cast<std::size_t>(block) * piecesPerBlock_ + piece];
        if (mark) {
            // Only the blocks whose every sum of squares was normal and
            // finite wait here, at a SIMD level, where the library's
            // magnitude of each element depends on that element alone: a
            // piece comes out as the whole block's pass would have written it.
            if (vlMagnitude_CF32(AsCF32(coefficients + start), magnitudes + start, end - start + 1) != VL_OK)
                throw new CKError(kVectorError);
            mark = 0;
            --unwrittenPieces_;
        }
        lag = end + 1;
    }
}

void CKCorrelate::FillMagnitudes()
{
    FillLags(0, numLags - 1);
}

void CKCorrelate::OverlapSave(const CKComplex* r, int R, const CKComplex* x, int lags)
{
    // Blocks of N points give N - R + 1 lags each: c[start + m] =
    // IFFT(FFT(x[start ..]) conj(FFT(r)) / N)[m], free of wrap-around for
    // m <= N - R. The reference's spectrum carries the 1/N of the inverse.
    const int order = OverlapSaveOrder(R, lags);
    const int N = 1 << order;
    const int step = N - R + 1;
    blockFft_.Prepare(order);
    cksignal::MakeRoom(refSpectrum_, static_cast<std::size_t>(N));
    cksignal::MakeRoom(blockWork_, static_cast<std::size_t>(N));
    CKComplex* h = refSpectrum_;
    ReferenceSpectrum(blockFft_, r, R, N, h);
    CKComplex* w = blockWork_;
    // Samples up to the last lag's reference end: lags + R - 1.
    const long long available = static_cast<long long>(lags) + R - 1;
    float largest = 0.0f;
    peakIndex = 0;
    KeepBlockLargest(step, lags, false);
    for (int start = 0; start < lags; start += step) {
        BlockSpectrum(blockFft_, x, start, available, N, w);
        CKArrayMath::ArrayMult(h, N, w);
        TakeBlock(blockFft_, w, start, lags - start < step ? lags - start : step, N, largest);
    }
    peakValue = coefficients[peakIndex];
}

void CKCorrelate::Compute(int firstCount, const CKComplex* first, const CKComplex* second,
                          int secondCount, int lags)
{
    try {
        state = 1;
        if (!first || !second)
            throw new CKError("Null pointer to input array.");
        if (firstCount < 1 || secondCount < 1)
            throw new CKError("Invalid number of input points for an array.");
        // r: the shorter input; of two equal ones the second.
        const CKComplex* r = second;
        const CKComplex* x = first;
        int R = secondCount, X = firstCount;
        if (firstCount < secondCount) {
            r = first;
            x = second;
            R = firstCount;
            X = secondCount;
        }
        if (lags < 1 || lags > X - R + 1)
            throw new CKError("Invalid number of correlation points to compute.");

        try {
            StartLags(lags, R);
            if (UseOverlapSave(R, X, lags)) {
                OverlapSave(r, R, x, lags);
            } else {
                const vlStatus st = vlCrossCorrelate_CF32(AsCF32(r), R, AsCF32(x), X,
                                                          reinterpret_cast<CF32*>(coefficients), lags, 0);
                if (st == VL_ERR_NO_MEMORY)
                    throw new CKError(ErrorCode::AllocatingMemory);
                if (st != VL_OK)
                    throw new CKError("Error computing correlation.");
                if (vlMagnitude_CF32(AsCF32(coefficients), magnitudes, lags) != VL_OK)
                    throw new CKError(kVectorError);
                FindPeak();
            }
        } catch (CKError*) {
            ReleaseArrays();
            throw;
        }
    } catch (CKError* e) {
        e->AddFunctionName("CKCorrelate::Compute");
        throw;
    }
}

void CKCorrelate::Compute(int firstCount, const CKComplex* first, const CKComplex* second,
                          int secondCount)
{
    const int lags = firstCount > secondCount ? firstCount - secondCount + 1
                                              : secondCount - firstCount + 1;
    Compute(firstCount, first, second, secondCount, lags);
}

void CKCorrelate::FindLocalMaxs(float threshold, double rounding)
{
    try {
        LocalMaxs(false, 1.0f, threshold, rounding);
    } catch (CKError* e) {
        e->AddFunctionName("CKCorrelate::FindLocalMaxs");
        throw;
    }
}

void CKCorrelate::FindScaledLocalMaxs(float s, float threshold)
{
    try {
        LocalMaxs(true, s, threshold, 0.0);
    } catch (CKError* e) {
        e->AddFunctionName("CKCorrelate::FindScaledLocalMaxs");
        throw;
    }
}

void CKCorrelate::LocalMaxs(bool scaled, float s, float threshold, double rounding)
{
    maxima->Clear();
    if (numLags <= 0 || !magnitudes || !coefficients)
        return;
    if (refLen < 1)
        throw new CKError("Invalid value for local max minimum spacing.");
    // The last lag is never reported (it may be the rising flank of a
    // match that the next block holds whole).
    const int lastCandidate = numLags - 2;
    if (lastCandidate < 0)
        return;
    const int half = refLen / 2;
    const float* m = magnitudes;

    // The body, for each way of taking the magnitudes and the values: as
    // they are, or as the scaling would leave them (see Scaling).
    auto run = [&](auto mag, auto value, auto next, auto verdict) {
        // Candidates: every lag at or above the threshold that is the first
        // largest value within half a reference on either side. Whether a lag
        // is a candidate does not depend on the threshold, so a lower one only
        // adds candidates. The window maximum slides in one pass: `window`
        // holds, in lag order, the lags that can still become the maximum
        // (their values never increase from front to back, equal values in
        // order, so the front is the first largest).
        // Candidates are more than `half` lags apart.
        const int candidateRoom = (lastCandidate + 1) / (half + 1) + 1;
        int* lags = candidateLags_.Room(static_cast<std::size_t>(candidateRoom));
        int candidates = 0;
        // A lag below the threshold is never a candidate. When few lags reach
        // it (a search's limit lies far above the noise), each of them is
        // compared with its window directly; when that grows to more work
        // than sliding the window over every lag, or meets a magnitude that
        // is not a number (where only the slide's own comparisons say what it
        // finds), the window slides instead. Both find the same candidates.
        const long long budget = 4LL * numLags;
        long long work = 0;
        bool direct = true;
        for (int i = next(0); i <= lastCandidate && direct; i = next(i + 1)) {
            const int left = i - half > 0 ? i - half : 0;
            const int right = i + half < numLags - 1 ? i + half : numLags - 1;
            work += right - left + 1;
            if (work > budget) {
                direct = false;
                break;
            }
            const int first = verdict(left, i, right, mag(i));
            if (first < 0)
                direct = false;
            else if (first > 0)
                lags[candidates++] = i;
        }
        if (!direct) {
            candidates = 0;
            FillMagnitudes(); // the slide reads every lag
            const int windowRoom = (refLen < numLags ? refLen : numLags) + 2;
            int* window = windowLags_.Room(static_cast<std::size_t>(windowRoom));
            int front = 0, size = 0; // a ring of windowRoom lags
            auto at = [&](int k) -> int& { return window[(front + k) % windowRoom]; };
            int pushed = -1; // last lag taken into the window
            for (int i = 0; i <= lastCandidate; ++i) {
                const int right = i + half < numLags - 1 ? i + half : numLags - 1;
                while (pushed < right) {
                    ++pushed;
                    const float v = mag(pushed);
                    while (size > 0 && mag(at(size - 1)) < v)
                        --size;
                    at(size) = pushed;
                    ++size;
                }
                while (at(0) < i - half) {
                    front = (front + 1) % windowRoom;
                    --size;
                }
                if (at(0) == i && mag(i) >= threshold)
                    lags[candidates++] = i;
            }
        }
        if (candidates == 0)
            return;

        // Matches: candidates taken from the largest down (the earlier of two
        // equal ones first), each unless a match already taken is a view of
        // its occurrence (OneOccurrence with `rounding`). A candidate's
        // fate is settled by larger ones alone, all of which pass any
        // threshold it passes: lowering the threshold never drops a match.
        // Candidates are more than half a reference apart, so only the next
        // one or two on each side can be that close.
        int* order = candidateOrder_.Room(static_cast<std::size_t>(candidates));
        int* taken = candidateTaken_.Room(static_cast<std::size_t>(candidates));
        for (int k = 0; k < candidates; ++k) {
            order[k] = k;
            taken[k] = 0;
        }
        std::sort(order, order + candidates, [&](int a, int b) {
            const float va = mag(lags[a]), vb = mag(lags[b]);
            return va > vb || (va == vb && a < b);
        });
        for (int k = 0; k < candidates; ++k) {
            const int c = order[k];
            bool near = false;
            for (int j = c - 1; j >= 0 && OneOccurrence(lags[c] - lags[j], refLen, rounding) && !near; --j)
                near = taken[j] != 0;
            for (int j = c + 1; j < candidates && OneOccurrence(lags[j] - lags[c], refLen, rounding) && !near; ++j)
                near = taken[j] != 0;
            taken[c] = near ? 0 : 1;
        }
        for (int k = 0; k < candidates; ++k) {
            if (taken[k])
                maxima->Add(lags[k], value(lags[k]));
        }
    };

    const Scaling scaling = scaled ? ScalingOf(s) : Scaling{Scaling::AsIs, 1.0f};
    // Magnitudes left unwritten (see pieceUnwritten_) are written where the
    // walk below reads them: around the pieces whose largest may pass when
    // those rule out the others, else everywhere (nowhere for a factor of 0,
    // which reads none).
    if (!scaled || (scaling.kind == Scaling::Times && !(s > 0.0f)))
        FillMagnitudes();
    const int last = lastCandidate;
    // The blocks' largest magnitudes, where kept, rule out whole blocks: a
    // positive factor keeps the order of the magnitudes, so no lag of a
    // block passes when its largest does not.
    const float* largest = scaled && blockLags_ > 0 ? blockLargest_.get() : nullptr;
    const int step = blockLags_;
    // Where the magnitudes were deferred, the largest of each piece of a
    // block rules out pieces too, and only the pieces that may pass are
    // written, with their neighbours within half a reference (the lags a
    // lag found is compared with).
    const float* pieceLargest = deferring_ ? pieceLargest_.get() : nullptr;
    auto skipBlocks = [=, this](int from, float factor, auto&& scan) {
        while (from <= last) {
            const int block = from / step;
            const int blockStart = block * step;
            const int end = blockStart + step - 1 < last ? blockStart + step - 1 : last;
            if (largest[block] * factor >= threshold) {
                if (!pieceLargest) {
                    const int i = scan(from, end);
                    if (i <= end)
                        return i;
                } else {
                    const float* pieces = pieceLargest + static_cast<std::size_t>(block) * piecesPerBlock_;
                    for (int a = from; a <= end;) {
                        const int piece = (a - blockStart) / kPieceLags;
                        const int b = blockStart + (piece + 1) * kPieceLags - 1 < end
                                          ? blockStart + (piece + 1) * kPieceLags - 1
                                          : end;
                        if (pieces[piece] * factor >= threshold) {
                            FillLags(a - half, b + half);
                            const int i = scan(a, b);
                            if (i <= b)
                                return i;
                        }
                        a = b + 1;
                    }
                }
            }
            from = end + 1;
        }
        return last + 1;
    };
    switch (scaling.kind) {
    case Scaling::AsIs:
        run([m](int i) { return m[i]; },
            [this, scaled, s](int i) { return scaled ? ScaledCoefficient(coefficients[i], s) : coefficients[i]; },
            [=](int from) {
                if (!largest)
                    return NextAtOrAbove(m, from, last, threshold);
                return skipBlocks(from, 1.0f,
                                  [=](int a, int b) { return NextAtOrAbove(m, a, b, threshold); });
            },
            [m](int left, int i, int right, float mi) { return WindowVerdict<false>(m, left, i, right, mi, 1.0f); });
        break;
    case Scaling::Zero:
        // Every magnitude zero: a lag is first only with nothing before it
        // in its window.
        run([](int) { return 0.0f; }, [this, s](int i) { return ScaledCoefficient(coefficients[i], s); },
            [last, threshold](int from) { return 0.0f >= threshold ? from : last + 1; },
            [](int left, int i, int, float) { return left < i ? 0 : 1; });
        break;
    case Scaling::Times:
        run([m, s](int i) { return m[i] * s; }, [this, s](int i) { return ScaledCoefficient(coefficients[i], s); },
            [=](int from) {
                if (!largest || !(s > 0.0f))
                    return NextScaledAtOrAbove(m, from, last, s, threshold);
                return skipBlocks(from, s,
                                  [=](int a, int b) { return NextScaledAtOrAbove(m, a, b, s, threshold); });
            },
            [m, s](int left, int i, int right, float mi) { return WindowVerdict<true>(m, left, i, right, mi, s); });
        break;
    }
}

void CKCorrelate::ScaleCoefficients(float s)
{
    FillMagnitudes();
    blockLags_ = 0;
    try {
        peakValue = CKComplex(peakValue.re * s, peakValue.im * s);
        CKArrayMath::ArrayScalarMult(coefficients, s, numLags);
        CKArrayMath::ArrayScalarMult(magnitudes, s, numLags);
    } catch (CKError* e) {
        e->AddFunctionName("CKCorrelate::ScaleCoefficients");
        throw;
    }
}

void CKCorrelate::ApplyNormalization(float s)
{
    FillMagnitudes();
    blockLags_ = 0;
    try {
        peakValue = peakValue / CKComplex(s, 0.0f);
        if (s == 0.0f) {
            CKArrayMath::ZeroFill(coefficients, numLags);
            CKArrayMath::ZeroFill(magnitudes, numLags);
            return;
        }
        const float inverse = static_cast<float>(1.0 / s);
        CKArrayMath::ArrayScalarMult(coefficients, inverse, numLags);
        CKArrayMath::ArrayScalarMult(magnitudes, inverse, numLags);
    } catch (CKError* e) {
        e->AddFunctionName("CKCorrelate::ApplyNormalization");
        throw;
    }
}

void CKCorrelate::ApplyNormalization(const float* norm, int count)
{
    FillMagnitudes();
    blockLags_ = 0;
    try {
        if (!norm || count < numLags)
            throw new CKError("Invalid normalization array.");
        CKArrayMath::ArrayMult(coefficients, numLags, norm);
        CKArrayMath::ArrayMult(norm, numLags, magnitudes);
        FindPeak();
    } catch (CKError* e) {
        e->AddFunctionName("CKCorrelate::ApplyNormalization");
        throw;
    }
}

float CKCorrelate::ComputeEnergy(const CKComplex* x, int n)
{
    if (!x)
        throw new CKError("Null pointer to the input array.");
    if (n <= 0)
        throw new CKError("Invalid number of input points.");
    CF32 lag0{};
    if (vlAutoCorrelate_CF32(AsCF32(x), n, &lag0, 1) != VL_OK)
        throw new CKError("Error computing auto correlation.");
    return lag0.re;
}

// ---------------------------------------------------------- CKCorrelateBank

CKCorrelateBank::~CKCorrelateBank()
{
    FreeBuffer(spectra_);
    FreeBuffer(blockSpectrum_);
    FreeBuffer(product_);
}

void CKCorrelateBank::Clear()
{
    references_.clear();
    length_ = 0;
    spectraOrder_ = 0;
}

void CKCorrelateBank::SetReferences(int count, const CKComplex* const* references, int length)
{
    try {
        Clear();
        if (!references)
            throw new CKError("Null pointer to input array.");
        if (count < 1 || length < 1)
            throw new CKError("Invalid number of input points for an array.");
        for (int k = 0; k < count; ++k)
            if (!references[k])
                throw new CKError("Null pointer to input array.");
        references_.assign(references, references + count);
        largest_.assign(static_cast<std::size_t>(count), 0.0f);
        length_ = length;
    } catch (CKError* e) {
        Clear();
        e->AddFunctionName("CKCorrelateBank::SetReferences");
        throw;
    } catch (const std::bad_alloc&) {
        Clear();
        throw new CKError(ErrorCode::AllocatingMemory, "CKCorrelateBank::SetReferences");
    }
}

void CKCorrelateBank::Compute(const CKComplex* x, int X, CKCorrelate* const* out)
{
    const int lags = X > length_ ? X - length_ + 1 : length_ - X + 1;
    Compute(x, X, lags, out);
}

void CKCorrelateBank::Compute(const CKComplex* x, int X, int lags, CKCorrelate* const* out)
{
    const int count = Count();
    const int R = length_;
    try {
        if (!out || count == 0)
            throw new CKError("Null pointer to input array.");
        for (int k = 0; k < count; ++k)
            if (!out[k])
                throw new CKError("Null pointer to input array.");
        // Where a correlator would not take the transforms (or the block is
        // the shorter input), each reference goes its own way.
        if (!x || X <= R || lags < 1 || lags > X - R + 1 || !CKCorrelate::UseOverlapSave(R, X, lags)) {
            for (int k = 0; k < count; ++k)
                out[k]->Compute(R, references_[static_cast<std::size_t>(k)], x, X, lags);
            return;
        }
        try {
            // The same blocks, transform length and arithmetic as
            // CKCorrelate::OverlapSave, so the same values bit for bit.
            const int order = CKCorrelate::OverlapSaveOrder(R, lags);
            const int N = 1 << order;
            const int step = N - R + 1;
            fft_.Prepare(order);
            if (spectraOrder_ != order) {
                spectraOrder_ = 0;
                cksignal::MakeRoom(spectra_, static_cast<std::size_t>(N) * static_cast<std::size_t>(count));
                for (int k = 0; k < count; ++k)
                    CKCorrelate::ReferenceSpectrum(fft_, references_[static_cast<std::size_t>(k)], R, N,
                                                   spectra_ + static_cast<std::size_t>(k) * static_cast<std::size_t>(N));
                spectraOrder_ = order;
            }
            cksignal::MakeRoom(blockSpectrum_, static_cast<std::size_t>(N));
            cksignal::MakeRoom(product_, static_cast<std::size_t>(N));
            for (int k = 0; k < count; ++k) {
                out[k]->StartLags(lags, R);
                out[k]->KeepBlockLargest(step, lags, deferMagnitudes_);
            }
            CKComplex* w = blockSpectrum_;
            CKComplex* t = product_;
            const long long available = static_cast<long long>(lags) + R - 1;
            for (int start = 0; start < lags; start += step) {
                CKCorrelate::BlockSpectrum(fft_, x, start, available, N, w);
                const int n = lags - start < step ? lags - start : step;
                for (int k = 0; k < count; ++k) {
                    const CKComplex* h = spectra_ + static_cast<std::size_t>(k) * static_cast<std::size_t>(N);
                    if (vlActiveCpuVariant >= VL_CPU_SSE3) {
                        ProductInto(h, w, t, N);
                    } else {
                        CKArrayMath::CopyArray(w, N, t);
                        CKArrayMath::ArrayMult(h, N, t);
                    }
                    out[k]->TakeBlock(fft_, t, start, n, N, largest_[static_cast<std::size_t>(k)]);
                }
            }
            for (int k = 0; k < count; ++k)
                out[k]->peakValue = out[k]->coefficients[out[k]->peakIndex];
        } catch (CKError*) {
            spectraOrder_ = 0;
            for (int k = 0; k < count; ++k)
                out[k]->ReleaseArrays();
            throw;
        }
    } catch (CKError* e) {
        e->AddFunctionName("CKCorrelateBank::Compute");
        throw;
    }
}
