/*
 * Runs vector primitives over the caller's buffers and turns bad arguments and failing statuses
 * into heap CKErrors. A typical call goes through Simple or Named: pointers are tested, then the
 * count, then the primitive runs, Check judges its status, and the method's name is added to an
 * error on its way out. A call rejected by those tests leaves the data untouched. Longer
 * operations such as the decibel conversions use the destination as their scratch space, so an
 * error halfway leaves intermediate values there. The only state kept between calls is the
 * per-thread test countdown that Observed reads.
 */
#include "signal/CKArrayMath.h"

#include "framework/CKError.h"
#include "signal/CKSignalAlloc.h"
#include "vector/vlMove.h"
#include "vector/vlConvert.h"
#include "vector/vlArith.h"
#include "vector/vlMath.h"
#include "vector/vlClamp.h"
#include "vector/vlReduce.h"

#include <cmath>
#include <numbers>

namespace cksignal {
// Thread-local, so an armed countdown affects only the thread that set it.
thread_local int gArrayMathFailStatusAfter = 0;
thread_local int gArrayMathForcedStatus = 0;
} // namespace cksignal

namespace {

using cksignal::gArrayMathFailStatusAfter;
using cksignal::gArrayMathForcedStatus;

const char kNullInput[] = "Null pointer to input data.";
const char kNullOutput[] = "Null pointer to output data.";
const char kBadCount[] = "Invalid number of input points.";

// 20 / ln 10 and 180 / pi as the floats the conversions multiply by.
const float kDb20PerNeper = static_cast<float>(20.0 / std::numbers::ln10);
const float kDegreesPerRadian = 57.29578f;

// Each status must pass through here exactly once, or the countdown would hit a different
// primitive than intended. With the counter at 2 the first status passes unchanged, the second is
// replaced, and the counter then rests at 0, where the first test stops it from going negative.
vlStatus Observed(vlStatus s)
{
    if (gArrayMathFailStatusAfter > 0 && --gArrayMathFailStatusAfter == 0)
        return gArrayMathForcedStatus;
    return s;
}

// Any non-zero status, warning or error, is a library failure.
void Check(vlStatus s)
{
    if (Observed(s) != VL_OK)
        throw new CKError(ErrorCode::MathLibrary);
}

// Simple uses this for destinations too, which is why a null destination there is reported with
// the input text.
void NeedInput(const void* p)
{
    if (!p)
        throw new CKError(kNullInput);
}

void NeedOutput(const void* p)
{
    if (!p)
        throw new CKError(kNullOutput);
}

void NeedCount(int n)
{
    if (n <= 0)
        throw new CKError(kBadCount);
}

// The cast hands sample buffers to the primitives without a copy, so CKComplex must keep the
// layout of CF32. Adding a member or reordering the parts would corrupt the results of the
// primitives called through it.
CF32* Cf(CKComplex* p)
{
    return reinterpret_cast<CF32*>(p);
}

const CF32* Cf(const CKComplex* p)
{
    return reinterpret_cast<const CF32*>(p);
}

// Runs a wrapper's body and names the wrapper on the call stack of any error.
template <typename Body>
auto Named(const char* name, Body&& body) -> decltype(body())
{
    try {
        return body();
    } catch (CKError* e) {
        // The error is changed in place and the same pointer is thrown on, so nested wrappers add
        // their names from the inside out: a failure within LogMagdBm gets LogMagdB20 first and
        // LogMagdBm second. Exceptions of other types pass through without a name.
        e->AddFunctionName(name);
        throw;
    }
}

// The common shape: source and destination required, a count, one primitive.
template <typename Call>
void Simple(const char* name, const void* a, const void* b, int n, Call&& call)
{
    // The call is a lambda so that the primitive runs only after all three tests have passed.
    // In-place and read-only methods have a single buffer and pass it as both a and b.
    Named(name, [&] {
        NeedInput(a);
        NeedInput(b);
        NeedCount(n);
        Check(call());
    });
}

} // namespace

// ------------------------------------------------------------------ arithmetic

void CKArrayMath::ArrayAdd(const int32_t* src, int n, int32_t* srcDst)
{
    // The trailing 0 is the scale factor: the sum is stored unscaled.
    Simple("CKArrayMath::ArrayAdd", src, srcDst, n,
           [&] { return vlAddScaled_I32_InPlace(src, srcDst, n, 0); });
}

void CKArrayMath::ArrayAdd(const float* src, int n, float* srcDst)
{
    Simple("CKArrayMath::ArrayAdd", src, srcDst, n,
           [&] { return vlAdd_F32_InPlace(src, srcDst, n); });
}

void CKArrayMath::ArrayDiff(const double* src, int n, double* srcDst)
{
    // The primitive subtracts its first argument from its second: src 3 and srcDst 10 leave 7 in
    // srcDst.
    Simple("CKArrayMath::ArrayDiff", src, srcDst, n,
           [&] { return vlSubtract_F64_InPlace(src, srcDst, n); });
}

void CKArrayMath::ArrayMult(const float* src, int n, float* srcDst)
{
    Simple("CKArrayMath::ArrayMult", src, srcDst, n,
           [&] { return vlMultiply_F32_InPlace(src, srcDst, n); });
}

void CKArrayMath::ArrayMult(const CKComplex* src, int n, CKComplex* srcDst)
{
    Simple("CKArrayMath::ArrayMult", src, srcDst, n,
           [&] { return vlMultiply_CF32_InPlace(Cf(src), Cf(srcDst), n); });
}

void CKArrayMath::ArrayMult(CKComplex* data, int n, const float* factors)
{
    Named("CKArrayMath::ArrayMult", [&] {
        NeedInput(data);
        NeedInput(factors);
        NeedCount(n);
        // A plain loop without a primitive: there is no status to check, and the test countdown
        // does not move.
        for (int i = 0; i < n; ++i)
            data[i] = data[i] * CKComplex(factors[i], 0.0f);
    });
}

void CKArrayMath::ArrayScalarAdd(int32_t* data, int32_t value, int n)
{
    Simple("CKArrayMath::ArrayScalarAdd", data, data, n,
           [&] { return vlAddConstScaled_I32_InPlace(value, data, n, 0); });
}

void CKArrayMath::ArrayScalarAdd(float* data, float value, int n)
{
    Simple("CKArrayMath::ArrayScalarAdd", data, data, n,
           [&] { return vlAddConst_F32_InPlace(value, data, n); });
}

void CKArrayMath::ArrayScalarAdd(double* data, double value, int n)
{
    Simple("CKArrayMath::ArrayScalarAdd", data, data, n,
           [&] { return vlAddConst_F64_InPlace(value, data, n); });
}

void CKArrayMath::ArrayScalarMult(float* data, float value, int n)
{
    Simple("CKArrayMath::ArrayScalarMult", data, data, n,
           [&] { return vlMultiplyConst_F32_InPlace(value, data, n); });
}

void CKArrayMath::ArrayScalarMult(double* data, double value, int n)
{
    Simple("CKArrayMath::ArrayScalarMult", data, data, n,
           [&] { return vlMultiplyConst_F64_InPlace(value, data, n); });
}

void CKArrayMath::ArrayScalarMult(CKComplex* data, float value, int n)
{
    // The constant is passed as the complex number value + 0j, so both parts of a sample are
    // scaled and the phase is not rotated.
    Simple("CKArrayMath::ArrayScalarMult", data, data, n,
           [&] { return vlMultiplyConst_CF32_InPlace(value, 0.0f, Cf(data), n); });
}

// ------------------------------------------------------------------ copies and conversions

void CKArrayMath::CopyArray(const float* src, int n, float* dst)
{
    Simple("CKArrayMath::CopyArray", src, dst, n, [&] { return vlCopy_F32(src, dst, n); });
}

void CKArrayMath::CopyArray(const double* src, int n, double* dst)
{
    Simple("CKArrayMath::CopyArray", src, dst, n, [&] { return vlCopy_F64(src, dst, n); });
}

void CKArrayMath::CopyArray(const CKComplex* src, int n, CKComplex* dst)
{
    Simple("CKArrayMath::CopyArray", src, dst, n,
           [&] { return vlCopy_CF32(Cf(src), Cf(dst), n); });
}

void CKArrayMath::CopyArray(const float* src, int n, double* dst)
{
    Simple("CKArrayMath::CopyArray", src, dst, n, [&] { return vlConvert_F32_F64(src, dst, n); });
}

void CKArrayMath::CopyArray(const float* src, int n, CKComplex* dst)
{
    // A null imaginary source makes the primitive fill the imaginary parts with zero.
    Simple("CKArrayMath::CopyArray", src, dst, n,
           [&] { return vlJoin_CF32(src, nullptr, Cf(dst), n); });
}

void CKArrayMath::CopyArray(const uint8_t* src, int n, float* dst)
{
    Simple("CKArrayMath::CopyArray", src, dst, n, [&] { return vlConvert_U8_F32(src, dst, n); });
}

void CKArrayMath::CopyArray(const int16_t* src, int n, float* dst)
{
    Simple("CKArrayMath::CopyArray", src, dst, n, [&] { return vlConvert_I16_F32(src, dst, n); });
}

void CKArrayMath::CopyArray(const float* src, int n, int16_t* dst)
{
    // The last two arguments select the rounding and a scale factor of 0, meaning no scaling. So
    // 2.5 becomes 2, 3.5 becomes 4, and 40000 becomes 32767.
    Simple("CKArrayMath::CopyArray", src, dst, n,
           [&] { return vlConvertScaled_F32_I16(src, dst, n, VL_ROUND_NEAREST, 0); });
}

void CKArrayMath::CopyArray(const CKComplex* src, int n, float* dst)
{
    Simple("CKArrayMath::CopyArray", src, dst, n,
           [&] { return vlRealPart_CF32(Cf(src), dst, n); });
}

void CKArrayMath::CopyArray(const float* re, const float* im, int n, CKComplex* dst)
{
    Named("CKArrayMath::CopyArray", [&] {
        NeedInput(re);
        NeedInput(im);
        NeedInput(dst);
        NeedCount(n);
        Check(vlJoin_CF32(re, im, Cf(dst), n));
    });
}

void CKArrayMath::CopyArray(const CKComplex* src, int n, float* re, float* im)
{
    Named("CKArrayMath::CopyArray", [&] {
        NeedInput(src);
        if (!re && !im)
            throw new CKError(kNullInput);
        NeedCount(n);
        // Picks the primitive by which outputs were given, so a null output never reaches one. The
        // test above has already ruled out both being null.
        if (re && im)
            Check(vlSplit_CF32(Cf(src), re, im, n));
        else if (re)
            Check(vlRealPart_CF32(Cf(src), re, n));
        else
            Check(vlImagPart_CF32(Cf(src), im, n));
    });
}

void CKArrayMath::CopyArray(const float* src, int n, uint8_t* dst)
{
    Simple("CKArrayMath::CopyArray", src, dst, n,
           [&] { return vlConvertScaled_F32_U8(src, dst, n, VL_ROUND_NEAREST, 0); });
}

void CKArrayMath::CopyArray(const float* src, int n, int32_t* dst)
{
    Simple("CKArrayMath::CopyArray", src, dst, n,
           [&] { return vlConvertScaled_F32_I32(src, dst, n, VL_ROUND_NEAREST, 0); });
}

void CKArrayMath::CopyArray(const double* src, int n, int32_t* dst)
{
    Simple("CKArrayMath::CopyArray", src, dst, n,
           [&] { return vlConvertScaled_F64_I32(src, dst, n, VL_ROUND_NEAREST, 0); });
}

// ------------------------------------------------------------------ fills

void CKArrayMath::ValueFill(float* data, float value, int n)
{
    Simple("CKArrayMath::ValueFill", data, data, n, [&] { return vlFill_F32(value, data, n); });
}

void CKArrayMath::ValueFill(double* data, double value, int n)
{
    Simple("CKArrayMath::ValueFill", data, data, n, [&] { return vlFill_F64(value, data, n); });
}

void CKArrayMath::ZeroFill(int32_t* data, int n)
{
    Simple("CKArrayMath::ZeroFill", data, data, n, [&] { return vlZeroFill_I32(data, n); });
}

void CKArrayMath::ZeroFill(float* data, int n)
{
    Simple("CKArrayMath::ZeroFill", data, data, n, [&] { return vlZeroFill_F32(data, n); });
}

void CKArrayMath::ZeroFill(double* data, int n)
{
    Simple("CKArrayMath::ZeroFill", data, data, n, [&] { return vlZeroFill_F64(data, n); });
}

void CKArrayMath::ZeroFill(CKComplex* data, int n)
{
    Simple("CKArrayMath::ZeroFill", data, data, n, [&] { return vlZeroFill_CF32(Cf(data), n); });
}

void CKArrayMath::ZeroFill(CKComplex* data, int startIndex, int stopIndex)
{
    Named("CKArrayMath::ZeroFill", [&] {
        NeedInput(data);
        if (stopIndex < startIndex)
            throw new CKError("Stop index less than start index.");
        // A negative start would write before the buffer.
        if (startIndex < 0)
            throw new CKError("Invalid start index.");
        // startIndex >= 0 keeps the count within 1..2^31; only 0..INT_MAX needs 2^31.
        const long long count = static_cast<long long>(stopIndex) - startIndex + 1;
        // The difference is taken in 64 bits because 0..INT_MAX holds 2^31 samples, one more than
        // an int can express.
        if (count > 0x7FFFFFFF)
            throw new CKError(kBadCount);
        // Both ends are included: start 2 and stop 5 give a count of 4 and clear samples 2, 3, 4
        // and 5.
        Check(vlZeroFill_CF32(Cf(data + startIndex), static_cast<int>(count)));
    });
}

void CKArrayMath::Abs(double* data, int n)
{
    Simple("CKArrayMath::Abs", data, data, n, [&] { return vlAbs_F64_InPlace(data, n); });
}

// ------------------------------------------------------------------ statistics

float CKArrayMath::Sum(const float* src, int n)
{
    // The lambda writes the result through a reference. The starting 0 is never returned in place
    // of a failed result, because Simple throws first. The other statistics methods built on
    // Simple work the same way.
    float sum = 0.0f;
    Simple("CKArrayMath::Sum", src, src, n,
           [&] { return vlSum_F32(src, n, &sum, VL_HINT_PRECISION); });
    return sum;
}

float CKArrayMath::FindMax(const float* src, int n, int* index)
{
    float max = 0.0f;
    Simple("CKArrayMath::FindMax", src, src, n,
           [&] { return vlFindMaxWithIndex_F32(src, n, &max, index); });
    return max;
}

double CKArrayMath::FindMax(const double* src, int n)
{
    double max = 0.0;
    Simple("CKArrayMath::FindMax", src, src, n,
           [&] { return vlFindMaxWithIndex_F64(src, n, &max, nullptr); });
    return max;
}

float CKArrayMath::FindMaxAbs(const float* src, int n)
{
    return Named("CKArrayMath::FindMaxAbs", [&] {
        NeedInput(src);
        NeedCount(n);
        float* work = nullptr;
        try {
            // The count is tested before this line, since a negative n cast to size_t would ask
            // for a huge buffer. The buffer is needed because src is const and its signs must
            // survive.
            work = cksignal::AllocBuffer<float>(static_cast<std::size_t>(n));
        } catch (CKError* e) {
            // This wrapper reports its work buffer as an argument-level failure.
            e->SetCode(ErrorCode::None);
            throw;
        }
        float max = 0.0f;
        // Both primitives share one try block so that the work buffer is freed once whichever of
        // them fails. A step added here that can throw something other than a CKError pointer
        // would leak it.
        try {
            Check(vlAbs_F32(src, work, n));
            Check(vlFindMaxWithIndex_F32(work, n, &max, nullptr));
        } catch (CKError*) {
            cksignal::FreeBuffer(work);
            throw;
        }
        cksignal::FreeBuffer(work);
        return max;
    });
}

void CKArrayMath::FindMaxPtByPt(const float* a, const float* b, int n, float* out)
{
    Named("CKArrayMath::FindMaxPtByPt", [&] {
        NeedInput(a);
        NeedInput(b);
        NeedInput(out);
        NeedCount(n);
        // The order of work depends on which input out shares. When out is one of the inputs, the
        // other is merged into it directly; otherwise b is copied and a merged in. With a = {1, 5}
        // and b = {3, 2} each path gives {3, 5}. Only equal start addresses are recognised, so the
        // arrays must not overlap partially.
        if (out == b) {
            Check(vlMaxElementwise_F32_InPlace(a, out, n));
        } else if (out == a) {
            // Copying b into out first would overwrite a.
            Check(vlMaxElementwise_F32_InPlace(b, out, n));
        } else {
            Check(vlCopy_F32(b, out, n));
            Check(vlMaxElementwise_F32_InPlace(a, out, n));
        }
    });
}

float CKArrayMath::FindMin(const float* src, int n)
{
    float min = 0.0f;
    Simple("CKArrayMath::FindMin", src, src, n, [&] { return vlFindMin_F32(src, n, &min); });
    return min;
}

// index has no default value here, because a two-argument call would then be ambiguous with the
// overload above.
float CKArrayMath::FindMin(const float* src, int n, int* index)
{
    float min = 0.0f;
    Simple("CKArrayMath::FindMin", src, src, n,
           [&] { return vlFindMinWithIndex_F32(src, n, &min, index); });
    return min;
}

double CKArrayMath::FindMin(const double* src, int n)
{
    double min = 0.0;
    Simple("CKArrayMath::FindMin", src, src, n, [&] { return vlFindMin_F64(src, n, &min); });
    return min;
}

double CKArrayMath::FindMin(const double* src, int n, int* index)
{
    double min = 0.0;
    Simple("CKArrayMath::FindMin", src, src, n,
           [&] { return vlFindMinWithIndex_F64(src, n, &min, index); });
    return min;
}

void CKArrayMath::FindMinMax(const double* src, int n, double* min, double* max)
{
    Simple("CKArrayMath::FindMinMax", src, src, n,
           [&] { return vlFindMinMax_F64(src, n, min, max); });
}

// ------------------------------------------------------------------ magnitudes and phases

void CKArrayMath::Sqrt(const float* src, int n, float* dst)
{
    // Written out instead of using Simple, because a null dst must be reported with the output
    // text. Magnitude, MagSqr and LogMagdB20 do the same.
    Named("CKArrayMath::Sqrt", [&] {
        NeedInput(src);
        NeedOutput(dst);
        NeedCount(n);
        Check(vlSqrt_F32(src, dst, n));
    });
}

void CKArrayMath::Magnitude(const CKComplex* src, int n, float* dst)
{
    Named("CKArrayMath::Magnitude", [&] {
        NeedInput(src);
        NeedOutput(dst);
        NeedCount(n);
        Check(vlMagnitude_CF32(Cf(src), dst, n));
    });
}

void CKArrayMath::MagSqr(const CKComplex* src, int n, float* dst)
{
    Named("CKArrayMath::MagSqr", [&] {
        NeedInput(src);
        NeedOutput(dst);
        NeedCount(n);
        // The magnitude is rounded to float before it is squared, so the result can differ in the
        // last bits from re * re + im * im. A sample of 3 + 4j gives 5, then 25.
        Check(vlMagnitude_CF32(Cf(src), dst, n));
        Check(vlSquare_F32_InPlace(dst, n));
    });
}

void CKArrayMath::LogMagdB20(const CKComplex* src, int n, float* dst, float floorDb)
{
    Named("CKArrayMath::LogMagdB20", [&] {
        NeedInput(src);
        NeedOutput(dst);
        NeedCount(n);
        Check(vlMagnitude_CF32(Cf(src), dst, n));
        // Adding the floor's amplitude keeps the logarithm finite and bounds
        // the result from below.
        const float floorAmplitude = static_cast<float>(std::pow(10.0, floorDb / 20.0));
        // For a floorDb of -100 the amplitude added is 0.00001. A zero sample then reads -100 dB,
        // while a magnitude of 1 reads about 0.00009 dB instead of 0, so the floor barely shifts
        // strong samples.
        Check(vlAddConst_F32_InPlace(floorAmplitude, dst, n));
        // The status goes through Observed instead of Check because a logarithm of zero is
        // tolerated here. It can still occur: a floorDb of -1000 gives 1e-50, which becomes 0 as a
        // float, and a zero sample then stays zero.
        const vlStatus logStatus = Observed(vlNaturalLog_F32_InPlace(dst, n));
        if (logStatus != VL_OK && logStatus != VL_WARN_LOG_ZERO)
            throw new CKError(ErrorCode::MathLibrary);
        // Converts natural logarithms to decibels: a magnitude of 10 has the logarithm 2.302585,
        // and times 8.685890 that is 20 dB.
        Check(vlMultiplyConst_F32_InPlace(kDb20PerNeper, dst, n));
    });
}

void CKArrayMath::LogMagdBm(const CKComplex* src, int n, float* dst, float floorDbm)
{
    Named("CKArrayMath::LogMagdBm", [&] {
        // The floor is lowered by 10 because the next line raises every value by 10. A floorDbm of
        // -90 becomes -100 dB here, and a zero sample ends at -100 + 10 = -90 dBm.
        LogMagdB20(src, n, dst, floorDbm - 10.0f);
        ArrayScalarAdd(dst, 10.0f, n);
    });
}

void CKArrayMath::PhaseDeg(const CKComplex* src, int n, float* dst)
{
    Named("CKArrayMath::PhaseDeg", [&] {
        NeedInput(src);
        NeedInput(dst);
        NeedCount(n);
        // The primitive writes radians, which the next line scales in place: pi / 2 becomes 90.
        Check(vlPhase_CF32(Cf(src), dst, n));
        ArrayScalarMult(dst, kDegreesPerRadian, n);
    });
}

void CKArrayMath::UnwrapPhaseDeg(const CKComplex* src, int n, float* dst)
{
    Named("CKArrayMath::UnwrapPhaseDeg", [&] {
        NeedInput(src);
        NeedInput(dst);
        NeedCount(n);
    });
    // Must come after the tests above, since dst[0] is read next and exists only when n is at
    // least 1.
    PhaseDeg(src, n, dst);
    // The first phase has no neighbour before it, so it stays as it is and seeds the unwrapping
    // with an offset of 0. For n = 1 the continued count is 0 and dst + 1 is never dereferenced.
    float prev = dst[0];
    double offset = 0.0;
    ContinueUnwrapDeg(dst + 1, n - 1, dst + 1, prev, offset);
}

void CKArrayMath::ContinueUnwrapDeg(const float* wrapped, int n, float* dst, float& prev, double& offset)
{
    Named("CKArrayMath::ContinueUnwrapDeg", [&] {
        NeedInput(wrapped);
        NeedInput(dst);
    });
    // Neighbours are compared by their wrapped phases, never the unwrapped
    // ones; a NaN neighbour compares as no step.
    double o = offset;
    // prev and offset are worked on in local copies and written back after the loop. An n of 0
    // therefore returns both unchanged, which is why there is no count test.
    float before = prev;
    for (int i = 0; i < n; ++i) {
        // The wrapped phase is saved before dst[i] is written, because dst may be the same array
        // and the next step needs the wrapped value.
        const float cur = wrapped[i];
        // Phases 170, -170, -160 give a first step of -340, so the offset becomes 360 and the
        // output 190. The next step is 10, the offset stays, and the output is 200. Splitting the
        // data after 170 passes on prev 170 and offset 0, and the second piece gives the same 190
        // and 200.
        const double step = static_cast<double>(cur) - before;
        if (step > 180.0)
            o -= 360.0;
        else if (step < -180.0)
            o += 360.0;
        dst[i] = static_cast<float>(cur + o);
        before = cur;
    }
    prev = before;
    offset = o;
}

void CKArrayMath::NormalizeToOne(CKComplex* data, int n)
{
    Named("CKArrayMath::NormalizeToOne", [&] {
        NeedInput(data);
        NeedCount(n);
    });
    // The largest absolute value must be at one of these four extremes, so one pass without a work
    // buffer finds it. Starting from sample 0 instead of zero is why the count has to be tested
    // first.
    float minRe = data[0].re, maxRe = data[0].re;
    float minIm = data[0].im, maxIm = data[0].im;
    for (int i = 1; i < n; ++i) {
        const CKComplex z = data[i];
        if (z.re < minRe)
            minRe = z.re;
        if (z.re > maxRe)
            maxRe = z.re;
        if (z.im < minIm)
            minIm = z.im;
        if (z.im > maxIm)
            maxIm = z.im;
    }
    // For samples 3 - 8j and 2 + 4j the extremes are 2, 3, -8 and 4, so m is 8 and the samples
    // become 0.375 - 1j and 0.25 + 0.5j. One factor for both parts preserves the phases.
    float m = std::fabs(minRe);
    for (float v : {maxRe, minIm, maxIm})
        if (std::fabs(v) > m)
            m = std::fabs(v);
    // All-zero data has no peak to scale to; it stays zero.
    if (m == 0.0f)
        return;
    // Multiplying by the reciprocal rounds twice, so the peak can end a rounding step away from
    // exactly 1.
    ArrayScalarMult(data, 1.0f / m, n);
}

// ------------------------------------------------------------------ limits and ramps

void CKArrayMath::LimitMaxValue(int32_t* data, int n, int32_t limit)
{
    // Only the upper side is bounded: with a limit of 10, the values -50, 5 and 12 become -50, 5
    // and 10. Keeping data within a range takes a LimitMinValue call as well.
    Simple("CKArrayMath::LimitMaxValue", data, data, n,
           [&] { return vlClampAbove_I32_InPlace(data, n, limit); });
}

void CKArrayMath::LimitMaxValue(float* data, int n, float limit)
{
    Simple("CKArrayMath::LimitMaxValue", data, data, n,
           [&] { return vlClampAbove_F32_InPlace(data, n, limit); });
}

void CKArrayMath::LimitMaxValue(double* data, int n, double limit)
{
    Simple("CKArrayMath::LimitMaxValue", data, data, n,
           [&] { return vlClampAbove_F64_InPlace(data, n, limit); });
}

void CKArrayMath::LimitMinValue(int32_t* data, int n, int32_t limit)
{
    Simple("CKArrayMath::LimitMinValue", data, data, n,
           [&] { return vlClampBelow_I32_InPlace(data, n, limit); });
}

void CKArrayMath::LimitMinValue(float* data, int n, float limit)
{
    Simple("CKArrayMath::LimitMinValue", data, data, n,
           [&] { return vlClampBelow_F32_InPlace(data, n, limit); });
}

void CKArrayMath::LimitMinValue(double* data, int n, double limit)
{
    Simple("CKArrayMath::LimitMinValue", data, data, n,
           [&] { return vlClampBelow_F64_InPlace(data, n, limit); });
}

// The last element is offset + (n - 1) * slope, not offset + n * slope: n = 4, offset 1 and slope
// 0.5 give 1, 1.5, 2 and 2.5. A following block that continues the ramp therefore starts at offset
// + n * slope.
void CKArrayMath::Ramp(float* dst, int n, float offset, float slope)
{
    Simple("CKArrayMath::Ramp", dst, dst, n, [&] { return vlRamp_F32(dst, n, offset, slope); });
}

void CKArrayMath::Ramp(double* dst, int n, double offset, double slope)
{
    Simple("CKArrayMath::Ramp", dst, dst, n, [&] { return vlRamp_F64(dst, n, offset, slope); });
}
