/*
 * Tests the CKArrayMath wrappers around the vl vector library for error reporting, edge values and
 * numerical results. Two scoped helpers steer the library through global variables: ForcedStatus
 * makes a chosen primitive call report a status, and ForcedLevel selects the CPU variant; both
 * undo their effect when their scope ends. The contract test walks a table of wrapper calls,
 * making one pointer null or one primitive fail at a time. The last test runs scenarios over
 * shared random inputs at each CPU level and compares them with level 0 and, where one exists,
 * with a plain C++ oracle.
 */
#include "signal/CKArrayMath.h"

#include "SignalTestSupport.h"
#include "vector/vlCore.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <numbers>
#include <random>
#include <string>
#include <vector>

namespace {

using sigtest::Raises;
using sigtest::Trail;

// These are the messages the tests expect, so rewording one in the wrappers needs the same change
// here. The two null texts differ only in "input" against "output".
const char kNullIn[] = "Null pointer to input data.";
const char kNullOut[] = "Null pointer to output data.";
const char kBadCount[] = "Invalid number of input points.";
const char kLibrary[] = "Error in vector math library routine.";

// Replaces the status of the k-th primitive call of this thread while alive.
class ForcedStatus {
public:
    // k counts from 1, so k = 3 hits the third primitive call made after construction. There is
    // one counter, so two live objects would overwrite each other, and the first one destroyed
    // would switch the forcing off for both.
    ForcedStatus(int k, int status)
    {
        cksignal::gArrayMathFailStatusAfter = k;
        cksignal::gArrayMathForcedStatus = status;
    }
    // Zero switches the forcing off. The status variable needs no reset because the constructor
    // sets both variables again.
    ~ForcedStatus() { cksignal::gArrayMathFailStatusAfter = 0; }
    // Primitive calls still to come before the forced one.
    static int Pending() { return cksignal::gArrayMathFailStatusAfter; }
};

// Runs the vector library at one level while alive.
class ForcedLevel {
public:
    // The old level is saved in the initializer list, before the body overwrites the global, so
    // nested objects restore in the right order.
    explicit ForcedLevel(int level) : saved_(vlActiveCpuVariant) { vlActiveCpuVariant = level; }
    // Runs also when an ASSERT leaves the test early, so a forced level cannot leak into the next
    // test.
    ~ForcedLevel() { vlActiveCpuVariant = saved_; }

private:
    int saved_;
};

// Gives the inclusive upper bound of the level loops, which start at 0. Forcing a higher level
// could execute instructions the host CPU does not have.
int HostMaxLevel()
{
    vlCpuFeatures f;
    vlReadCpuFeatures(&f);
    return vlHighestSupportedVariant(&f);
}

// The wrapper's argument pointers; Z(p, k, z) is p unless k is the argument
// the case makes null.
struct Bufs {
    // Eight elements suffice because the contract test passes no valid count above 4. A table
    // entry with a larger count would need larger buffers.
    static constexpr int N = 8;
    float fa[N], fb[N], fc[N];
    double da[N], db[N];
    CKComplex ca[N], cb[N];
    int32_t ia[N], ib[N];
    int16_t sa[N];
    uint8_t ua[N];
    // These three take results through pointers that Wrapper::pointers does not count, so the
    // contract test never makes them null.
    int index = 0;
    double dmin = 0, dmax = 0;
    Bufs()
    {
        // Floats, doubles and the complex real parts start at 1 or 2 and stay positive. A run with
        // valid arguments therefore meets no negative root and no logarithm of zero, which could
        // add a real warning to the forced ones.
        for (int i = 0; i < N; ++i) {
            fa[i] = fb[i] = fc[i] = 1.0f + i;
            da[i] = db[i] = 2.0 + i;
            ca[i] = cb[i] = CKComplex(1.0f + i, 0.5f);
            ia[i] = ib[i] = i;
            sa[i] = static_cast<int16_t>(i);
            ua[i] = static_cast<uint8_t>(i);
        }
    }
};

// Positions start at 0, so z = -1 leaves every pointer valid. T keeps the constness of the
// argument, which is why the casts to const pointers in the table decide which overload is called.
template <typename T>
T* Z(T* p, int k, int z)
{
    return k == z ? nullptr : p;
}

// Holds one overload of a wrapper with the errors it must give. The length of failTrails is also
// the expected number of primitive calls in a good run: an entry with four trails claims exactly
// four calls, and an empty list claims none.
struct Wrapper {
    const char* name;
    int pointers;  // required pointer arguments, tested in this order
    int outArg;    // the one whose null text is "...output data.", or -1
    // n is the element count and z the position of the pointer to make null. Return values are
    // dropped, since this table checks only errors and call counts.
    std::function<void(Bufs&, int n, int z)> call;
    // Call stack when the k-th primitive of the wrapper fails (k = 1, 2, ...).
    std::vector<std::string> failTrails;
    // Call stack of the argument errors (the wrapper's own name when empty).
    std::string argTrail{};
};

// Builds a call stack of a single frame, so Own("Sqrt") is "CKArrayMath::Sqrt" followed by a
// newline.
std::string Own(const char* method)
{
    return std::string("CKArrayMath::") + method + "\n";
}

// Each overload has its own entry, so several entries share a name and the contract test adds the
// index to tell them apart. A new overload needs its pointer count, its null-text position and one
// trail for each primitive it runs.
std::vector<Wrapper> AllWrappers()
{
    using M = CKArrayMath;
    // Shorthand for a wrapper that runs one primitive and reports its failure under its own name.
    auto one = [](const char* m) { return std::vector<std::string>{Own(m)}; };
    // Trails name the innermost wrapper first. LogMagdBm has five: the first four primitives fail
    // inside LogMagdB20 and the fifth inside ArrayScalarAdd. FindMaxPtByPt appears twice because
    // writing to a third array takes two primitives, while writing back into the second input
    // takes one.
    std::vector<Wrapper> w = {
        {"ArrayAdd", 2, -1, [](Bufs& b, int n, int z) { M::ArrayAdd(Z(b.ia, 0, z), n, Z(b.ib, 1, z)); }, one("ArrayAdd")},
        {"ArrayAdd", 2, -1, [](Bufs& b, int n, int z) { M::ArrayAdd(Z(b.fa, 0, z), n, Z(b.fb, 1, z)); }, one("ArrayAdd")},
        {"ArrayDiff", 2, -1, [](Bufs& b, int n, int z) { M::ArrayDiff(Z(b.da, 0, z), n, Z(b.db, 1, z)); }, one("ArrayDiff")},
        {"ArrayMult", 2, -1, [](Bufs& b, int n, int z) { M::ArrayMult(Z(b.fa, 0, z), n, Z(b.fb, 1, z)); }, one("ArrayMult")},
        {"ArrayMult", 2, -1, [](Bufs& b, int n, int z) { M::ArrayMult(Z(static_cast<const CKComplex*>(b.ca), 0, z), n, Z(b.cb, 1, z)); }, one("ArrayMult")},
        // A loop of its own: no primitive to fail.
        {"ArrayMult", 2, -1, [](Bufs& b, int n, int z) { M::ArrayMult(Z(b.ca, 0, z), n, Z(static_cast<const float*>(b.fa), 1, z)); }, {}},
        {"ArrayScalarAdd", 1, -1, [](Bufs& b, int n, int z) { M::ArrayScalarAdd(Z(b.ia, 0, z), 3, n); }, one("ArrayScalarAdd")},
        {"ArrayScalarAdd", 1, -1, [](Bufs& b, int n, int z) { M::ArrayScalarAdd(Z(b.fa, 0, z), 3.0f, n); }, one("ArrayScalarAdd")},
        {"ArrayScalarAdd", 1, -1, [](Bufs& b, int n, int z) { M::ArrayScalarAdd(Z(b.da, 0, z), 3.0, n); }, one("ArrayScalarAdd")},
        {"ArrayScalarMult", 1, -1, [](Bufs& b, int n, int z) { M::ArrayScalarMult(Z(b.fa, 0, z), 3.0f, n); }, one("ArrayScalarMult")},
        {"ArrayScalarMult", 1, -1, [](Bufs& b, int n, int z) { M::ArrayScalarMult(Z(b.da, 0, z), 3.0, n); }, one("ArrayScalarMult")},
        {"ArrayScalarMult", 1, -1, [](Bufs& b, int n, int z) { M::ArrayScalarMult(Z(b.ca, 0, z), 3.0f, n); }, one("ArrayScalarMult")},
        {"CopyArray", 2, -1, [](Bufs& b, int n, int z) { M::CopyArray(Z(static_cast<const float*>(b.fa), 0, z), n, Z(b.fb, 1, z)); }, one("CopyArray")},
        {"CopyArray", 2, -1, [](Bufs& b, int n, int z) { M::CopyArray(Z(static_cast<const double*>(b.da), 0, z), n, Z(b.db, 1, z)); }, one("CopyArray")},
        {"CopyArray", 2, -1, [](Bufs& b, int n, int z) { M::CopyArray(Z(static_cast<const CKComplex*>(b.ca), 0, z), n, Z(b.cb, 1, z)); }, one("CopyArray")},
        {"CopyArray", 2, -1, [](Bufs& b, int n, int z) { M::CopyArray(Z(static_cast<const float*>(b.fa), 0, z), n, Z(b.da, 1, z)); }, one("CopyArray")},
        {"CopyArray", 2, -1, [](Bufs& b, int n, int z) { M::CopyArray(Z(static_cast<const float*>(b.fa), 0, z), n, Z(b.ca, 1, z)); }, one("CopyArray")},
        {"CopyArray", 2, -1, [](Bufs& b, int n, int z) { M::CopyArray(Z(static_cast<const uint8_t*>(b.ua), 0, z), n, Z(b.fa, 1, z)); }, one("CopyArray")},
        {"CopyArray", 2, -1, [](Bufs& b, int n, int z) { M::CopyArray(Z(static_cast<const int16_t*>(b.sa), 0, z), n, Z(b.fa, 1, z)); }, one("CopyArray")},
        {"CopyArray", 2, -1, [](Bufs& b, int n, int z) { M::CopyArray(Z(static_cast<const float*>(b.fa), 0, z), n, Z(b.sa, 1, z)); }, one("CopyArray")},
        {"CopyArray", 2, -1, [](Bufs& b, int n, int z) { M::CopyArray(Z(static_cast<const CKComplex*>(b.ca), 0, z), n, Z(b.fa, 1, z)); }, one("CopyArray")},
        {"CopyArray", 3, -1, [](Bufs& b, int n, int z) { M::CopyArray(Z(static_cast<const float*>(b.fa), 0, z), Z(static_cast<const float*>(b.fb), 1, z), n, Z(b.ca, 2, z)); }, one("CopyArray")},
        // Both parts, then only the real or only the imaginary part; the second
        // "pointer" makes both outputs null.
        {"CopyArray", 2, -1, [](Bufs& b, int n, int z) { M::CopyArray(Z(static_cast<const CKComplex*>(b.ca), 0, z), n, z == 1 ? nullptr : b.fa, z == 1 ? nullptr : b.fb); }, one("CopyArray")},
        {"CopyArray", 2, -1, [](Bufs& b, int n, int z) { M::CopyArray(Z(static_cast<const CKComplex*>(b.ca), 0, z), n, z == 1 ? nullptr : b.fa, nullptr); }, one("CopyArray")},
        {"CopyArray", 2, -1, [](Bufs& b, int n, int z) { M::CopyArray(Z(static_cast<const CKComplex*>(b.ca), 0, z), n, nullptr, z == 1 ? nullptr : b.fb); }, one("CopyArray")},
        {"CopyArray", 2, -1, [](Bufs& b, int n, int z) { M::CopyArray(Z(static_cast<const float*>(b.fa), 0, z), n, Z(b.ua, 1, z)); }, one("CopyArray")},
        {"CopyArray", 2, -1, [](Bufs& b, int n, int z) { M::CopyArray(Z(static_cast<const float*>(b.fa), 0, z), n, Z(b.ia, 1, z)); }, one("CopyArray")},
        {"CopyArray", 2, -1, [](Bufs& b, int n, int z) { M::CopyArray(Z(static_cast<const double*>(b.da), 0, z), n, Z(b.ia, 1, z)); }, one("CopyArray")},
        {"ValueFill", 1, -1, [](Bufs& b, int n, int z) { M::ValueFill(Z(b.fa, 0, z), 2.0f, n); }, one("ValueFill")},
        {"ValueFill", 1, -1, [](Bufs& b, int n, int z) { M::ValueFill(Z(b.da, 0, z), 2.0, n); }, one("ValueFill")},
        {"ZeroFill", 1, -1, [](Bufs& b, int n, int z) { M::ZeroFill(Z(b.ia, 0, z), n); }, one("ZeroFill")},
        {"ZeroFill", 1, -1, [](Bufs& b, int n, int z) { M::ZeroFill(Z(b.fa, 0, z), n); }, one("ZeroFill")},
        {"ZeroFill", 1, -1, [](Bufs& b, int n, int z) { M::ZeroFill(Z(b.da, 0, z), n); }, one("ZeroFill")},
        {"ZeroFill", 1, -1, [](Bufs& b, int n, int z) { M::ZeroFill(Z(b.ca, 0, z), n); }, one("ZeroFill")},
        {"Abs", 1, -1, [](Bufs& b, int n, int z) { M::Abs(Z(b.da, 0, z), n); }, one("Abs")},
        {"Sum", 1, -1, [](Bufs& b, int n, int z) { M::Sum(Z(b.fa, 0, z), n); }, one("Sum")},
        {"FindMax", 1, -1, [](Bufs& b, int n, int z) { M::FindMax(Z(static_cast<const float*>(b.fa), 0, z), n, &b.index); }, one("FindMax")},
        {"FindMax", 1, -1, [](Bufs& b, int n, int z) { M::FindMax(Z(static_cast<const float*>(b.fa), 0, z), n); }, one("FindMax")},
        {"FindMax", 1, -1, [](Bufs& b, int n, int z) { M::FindMax(Z(static_cast<const double*>(b.da), 0, z), n); }, one("FindMax")},
        {"FindMaxAbs", 1, -1, [](Bufs& b, int n, int z) { M::FindMaxAbs(Z(b.fa, 0, z), n); }, {Own("FindMaxAbs"), Own("FindMaxAbs")}},
        {"FindMaxPtByPt", 3, -1, [](Bufs& b, int n, int z) { M::FindMaxPtByPt(Z(b.fa, 0, z), Z(b.fb, 1, z), n, Z(b.fc, 2, z)); }, {Own("FindMaxPtByPt"), Own("FindMaxPtByPt")}},
        {"FindMaxPtByPt", 3, -1, [](Bufs& b, int n, int z) { M::FindMaxPtByPt(Z(b.fa, 0, z), Z(b.fb, 1, z), n, Z(b.fb, 2, z)); }, one("FindMaxPtByPt")},
        {"FindMin", 1, -1, [](Bufs& b, int n, int z) { M::FindMin(Z(static_cast<const float*>(b.fa), 0, z), n); }, one("FindMin")},
        {"FindMin", 1, -1, [](Bufs& b, int n, int z) { M::FindMin(Z(static_cast<const float*>(b.fa), 0, z), n, &b.index); }, one("FindMin")},
        {"FindMin", 1, -1, [](Bufs& b, int n, int z) { M::FindMin(Z(static_cast<const double*>(b.da), 0, z), n); }, one("FindMin")},
        {"FindMin", 1, -1, [](Bufs& b, int n, int z) { M::FindMin(Z(static_cast<const double*>(b.da), 0, z), n, &b.index); }, one("FindMin")},
        {"FindMinMax", 1, -1, [](Bufs& b, int n, int z) { M::FindMinMax(Z(static_cast<const double*>(b.da), 0, z), n, &b.dmin, &b.dmax); }, one("FindMinMax")},
        {"Sqrt", 2, 1, [](Bufs& b, int n, int z) { M::Sqrt(Z(static_cast<const float*>(b.fa), 0, z), n, Z(b.fb, 1, z)); }, one("Sqrt")},
        {"Magnitude", 2, 1, [](Bufs& b, int n, int z) { M::Magnitude(Z(static_cast<const CKComplex*>(b.ca), 0, z), n, Z(b.fb, 1, z)); }, one("Magnitude")},
        {"MagSqr", 2, 1, [](Bufs& b, int n, int z) { M::MagSqr(Z(static_cast<const CKComplex*>(b.ca), 0, z), n, Z(b.fb, 1, z)); }, {Own("MagSqr"), Own("MagSqr")}},
        {"LogMagdB20", 2, 1, [](Bufs& b, int n, int z) { M::LogMagdB20(Z(static_cast<const CKComplex*>(b.ca), 0, z), n, Z(b.fb, 1, z), -200.0f); },
         {Own("LogMagdB20"), Own("LogMagdB20"), Own("LogMagdB20"), Own("LogMagdB20")}},
        {"LogMagdBm", 2, 1, [](Bufs& b, int n, int z) { M::LogMagdBm(Z(static_cast<const CKComplex*>(b.ca), 0, z), n, Z(b.fb, 1, z), -200.0f); },
         {Trail({"CKArrayMath::LogMagdB20", "CKArrayMath::LogMagdBm"}), Trail({"CKArrayMath::LogMagdB20", "CKArrayMath::LogMagdBm"}),
          Trail({"CKArrayMath::LogMagdB20", "CKArrayMath::LogMagdBm"}), Trail({"CKArrayMath::LogMagdB20", "CKArrayMath::LogMagdBm"}),
          Trail({"CKArrayMath::ArrayScalarAdd", "CKArrayMath::LogMagdBm"})},
         Trail({"CKArrayMath::LogMagdB20", "CKArrayMath::LogMagdBm"})},
        {"PhaseDeg", 2, -1, [](Bufs& b, int n, int z) { M::PhaseDeg(Z(static_cast<const CKComplex*>(b.ca), 0, z), n, Z(b.fb, 1, z)); },
         {Own("PhaseDeg"), Trail({"CKArrayMath::ArrayScalarMult", "CKArrayMath::PhaseDeg"})}},
        // Errors of the inner wrappers pass through unchanged.
        {"UnwrapPhaseDeg", 2, -1, [](Bufs& b, int n, int z) { M::UnwrapPhaseDeg(Z(static_cast<const CKComplex*>(b.ca), 0, z), n, Z(b.fb, 1, z)); },
         {Own("PhaseDeg"), Trail({"CKArrayMath::ArrayScalarMult", "CKArrayMath::PhaseDeg"})}},
        {"NormalizeToOne", 1, -1, [](Bufs& b, int n, int z) { M::NormalizeToOne(Z(b.ca, 0, z), n); }, {Own("ArrayScalarMult")}},
        {"LimitMaxValue", 1, -1, [](Bufs& b, int n, int z) { M::LimitMaxValue(Z(b.ia, 0, z), n, 3); }, one("LimitMaxValue")},
        {"LimitMaxValue", 1, -1, [](Bufs& b, int n, int z) { M::LimitMaxValue(Z(b.fa, 0, z), n, 3.0f); }, one("LimitMaxValue")},
        {"LimitMaxValue", 1, -1, [](Bufs& b, int n, int z) { M::LimitMaxValue(Z(b.da, 0, z), n, 3.0); }, one("LimitMaxValue")},
        {"LimitMinValue", 1, -1, [](Bufs& b, int n, int z) { M::LimitMinValue(Z(b.ia, 0, z), n, 3); }, one("LimitMinValue")},
        {"LimitMinValue", 1, -1, [](Bufs& b, int n, int z) { M::LimitMinValue(Z(b.fa, 0, z), n, 3.0f); }, one("LimitMinValue")},
        {"LimitMinValue", 1, -1, [](Bufs& b, int n, int z) { M::LimitMinValue(Z(b.da, 0, z), n, 3.0); }, one("LimitMinValue")},
        {"Ramp", 1, -1, [](Bufs& b, int n, int z) { M::Ramp(Z(b.fa, 0, z), n, 1.0f, 0.5f); }, one("Ramp")},
        {"Ramp", 1, -1, [](Bufs& b, int n, int z) { M::Ramp(Z(b.da, 0, z), n, 1.0, 0.5); }, one("Ramp")},
    };
    // Most wrappers report bad arguments under their own name, so that is the default. Only
    // LogMagdBm sets its own trail, because its arguments are rejected inside LogMagdB20 and both
    // names appear.
    for (Wrapper& x : w)
        if (x.argTrail.empty())
            x.argTrail = Own(x.name);
    return w;
}

// Null pointers and counts give the fixed texts, pointers before counts; every
// primitive's failure, error or warning, is code 2 with the wrapper's name; and
// each wrapper runs exactly the primitives it should.
TEST(CKArrayMathTest, ContractOfEveryWrapper)
{
    const std::vector<Wrapper> wrappers = AllWrappers();
    for (size_t i = 0; i < wrappers.size(); ++i) {
        const Wrapper& w = wrappers[i];
        // Overloads share a name, so the table index is what identifies the failing entry in the
        // output.
        SCOPED_TRACE(std::string(w.name) + " #" + std::to_string(i));
        Bufs b;
        // A count of 0 is itself invalid, so a null pointer with n = 0 breaks two rules at once.
        // Expecting the null text there is what proves that pointers are tested before counts.
        for (int z = 0; z < w.pointers; ++z)
            for (int n : {0, 4})
                EXPECT_TRUE(Raises([&] { w.call(b, n, z); }, 0, z == w.outArg ? kNullOut : kNullIn,
                                   w.argTrail))
                    << "null argument " << z << ", count " << n;
        // With z = -1 all pointers are valid, which leaves the count as the only error. INT32_MIN
        // covers the extreme negative end.
        for (int n : {0, -1, INT32_MIN})
            EXPECT_TRUE(Raises([&] { w.call(b, n, -1); }, 0, kBadCount, w.argTrail)) << n;
        {
            // Counts the primitive calls of a good run.
            ForcedStatus probe(1000, VL_ERR_NULL_POINTER);
            // The forced status waits at the 1000th call, which no entry comes near, so this run
            // must succeed. Each primitive lowers the counter by one: after four calls 996 are
            // pending and the difference is 4. The block ends the probe before the failures below,
            // which set the same counter.
            EXPECT_NO_THROW(w.call(b, 4, -1));
            EXPECT_EQ(1000 - ForcedStatus::Pending(), static_cast<int>(w.failTrails.size()))
                << "primitive calls";
        }
        // Entries without primitives skip this loop. The three statuses cover two errors and a
        // warning, and all must be reported alike.
        for (size_t k = 0; k < w.failTrails.size(); ++k)
            for (int status : {VL_ERR_NULL_POINTER, VL_ERR_BAD_LENGTH, VL_WARN_SQRT_NEGATIVE}) {
                // Many wrappers work in place, so a run can leave changed values behind. New
                // buffers give each forced failure the same input.
                Bufs fresh;
                // failTrails is indexed from 0 while ForcedStatus counts from 1, hence the added
                // one.
                ForcedStatus fail(static_cast<int>(k) + 1, status);
                EXPECT_TRUE(Raises([&] { w.call(fresh, 4, -1); }, ErrorCode::MathLibrary, kLibrary,
                                   w.failTrails[k]))
                    << "primitive " << k + 1 << " status " << status;
            }
    }
}

// LogMagdB20 runs four primitives, and VL_WARN_LOG_ZERO may pass only when it comes from the
// third. The test forces it there, then at the other three, then forces a different warning on the
// third.
TEST(CKArrayMathTest, LogarithmOfZeroWarningIsAcceptedOnlyThere)
{
    // The magnitudes are 0, 5 and 1, so the first sample depends on the floor alone.
    CKComplex src[3] = {{0, 0}, {3, 4}, {1, 0}};
    float dst[3];
    {
        ForcedStatus warn(3, VL_WARN_LOG_ZERO); // the logarithm is the third primitive
        EXPECT_NO_THROW(CKArrayMath::LogMagdB20(src, 3, dst, -200.0f));
        // The values are kept: 20 log10 of 0 (the floor), 5 and 1.
        EXPECT_NEAR(dst[0], -200.0f, 1e-3f);
        // 20 log10(5) is 13.9794; the floor term of 1e-10 is too small to change it within this
        // tolerance.
        EXPECT_NEAR(dst[1], 13.9794001f, 1e-5f);
        EXPECT_NEAR(dst[2], 0.0f, 1e-6f);
    }
    // The same warning from the first, second or fourth primitive must still raise, so a wrapper
    // that ignored it for every call would fail here.
    for (int k : {1, 2, 4}) {
        // A new object in each pass sets the counter again, since the previous pass has used it
        // up.
        ForcedStatus warn(k, VL_WARN_LOG_ZERO);
        EXPECT_TRUE(Raises([&] { CKArrayMath::LogMagdB20(src, 3, dst, -200.0f); }, 2, kLibrary,
                           Own("LogMagdB20")))
            << k;
    }
    // A negative argument is a real error even for the logarithm, so only the zero warning is let
    // through at this call.
    ForcedStatus negative(3, VL_WARN_LOG_NEGATIVE);
    EXPECT_TRUE(Raises([&] { CKArrayMath::LogMagdB20(src, 3, dst, -200.0f); }, 2, kLibrary,
                       Own("LogMagdB20")));
}

// Here the failures come from the data, a failed allocation or a null result pointer, with no
// status forced.
TEST(CKArrayMathTest, NaturalFailuresOfThePrimitives)
{
    // A negative square root warns: code 2, the other roots written.
    float src[3] = {4.0f, -1.0f, 9.0f};
    float dst[3] = {0, 0, 0};
    // The primitive fills the output before its warning is turned into an error, so the caller
    // finds the roots of 4 and 9 in place. The element for -1 is deliberately left unchecked.
    EXPECT_TRUE(Raises([&] { CKArrayMath::Sqrt(src, 3, dst); }, 2, kLibrary, Own("Sqrt")));
    EXPECT_EQ(dst[0], 2.0f);
    EXPECT_EQ(dst[2], 3.0f);

    // FindMaxAbs reports its work buffer as an argument-level failure (code 0).
    {
        // The block limits the failing allocation to one call, because the same call right after
        // it has to succeed.
        sigtest::FailAllocation fail(1);
        EXPECT_TRUE(Raises([&] { CKArrayMath::FindMaxAbs(src, 3); }, 0, "Error allocating memory.",
                           Own("FindMaxAbs")));
    }
    // The largest absolute value of 4, -1 and 9. It also shows that the earlier allocation failure
    // left nothing behind that disturbs a later call.
    EXPECT_EQ(CKArrayMath::FindMaxAbs(src, 3), 9.0f);

    // FindMinMax tests only its source; the primitive rejects a null result.
    double d[2] = {1, 2}, min = 0;
    // Code 2 instead of 0 shows that the null result pointer gets past the wrapper's argument
    // checks and is refused by the primitive. Each of the two result pointers is tried in turn.
    EXPECT_TRUE(Raises([&] { CKArrayMath::FindMinMax(d, 2, &min, nullptr); }, 2, kLibrary,
                       Own("FindMinMax")));
    EXPECT_TRUE(Raises([&] { CKArrayMath::FindMinMax(d, 2, nullptr, &min); }, 2, kLibrary,
                       Own("FindMinMax")));
}

TEST(CKArrayMathTest, ZeroFillOfARange)
{
    CKComplex c[6];
    for (int i = 0; i < 6; ++i)
        c[i] = CKComplex(1.0f + i, -1.0f);
    // The arguments are a start and a stop index, both inclusive, so 3 and 3 clear exactly one
    // element. Reading the last argument as a count would clear three.
    CKArrayMath::ZeroFill(c, 3, 3);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(c[i].re, i == 3 ? 0.0f : 1.0f + i) << i;
    // Clears elements 1 and 2. The checks on elements 0 and 4 show that nothing outside the ranges
    // is touched.
    CKArrayMath::ZeroFill(c, 1, 2);
    EXPECT_EQ(c[1].im, 0.0f);
    EXPECT_EQ(c[2].re, 0.0f);
    EXPECT_EQ(c[0].re, 1.0f);
    EXPECT_EQ(c[4].re, 5.0f);

    struct Case {
        CKComplex* data;
        int start, stop;
        const char* text;
    };
    // A null pointer with the reversed range 3..2 breaks two rules and must give the null text, so
    // the pointer is tested first. INT32_MIN..-5 is in ascending order, which leaves the negative
    // start as its only error.
    const Case cases[] = {
        {c, 3, 2, "Stop index less than start index."},
        {nullptr, 3, 2, kNullIn},
        {nullptr, 0, 0, kNullIn},
        // A negative start would write before the buffer.
        {c, -1, 2, "Invalid start index."},
        {c, INT32_MIN, -5, "Invalid start index."},
    };
    for (const Case& k : cases)
        EXPECT_TRUE(Raises([&] { CKArrayMath::ZeroFill(k.data, k.start, k.stop); }, 0, k.text,
                           Own("ZeroFill")))
            << k.start << ".." << k.stop;
    // The last element lies outside every range used above and must still hold its first value, 5
    // + 1.
    EXPECT_EQ(c[5].re, 6.0f);
}

TEST(CKArrayMathTest, DecibelsAndPhaseEdges)
{
    struct Case {
        CKComplex z;
        float dB20, dBm, phase;
    };
    // The floor is an added term, not a clamp. For LogMagdB20 it is 10^(-200/20) = 1e-10, so a
    // magnitude of 1e-12 gives 20 log10(1.01e-10), about -199.91, and not -200. LogMagdBm adds 10
    // at the end, so its term is 10^-10.5: zero input gives -210 + 10 = -200, and 1e-12 gives
    // about -199.73.
    const Case cases[] = {
        {{0, 0}, -200.0f, -200.0f, 0.0f},
        {{3, 4}, static_cast<float>(20 * std::log10(5 + 1e-10)), static_cast<float>(20 * std::log10(5.0) + 10), 53.130102f},
        {{1, 0}, static_cast<float>(20 * std::log10(1 + 1e-10)), 10.0f, 0.0f},
        {{0, 1}, 0.0f, 10.0f, 90.0f},
        {{-1, 0}, 0.0f, 10.0f, 180.0f},
        {{1e-12f, 0}, static_cast<float>(20 * std::log10(1e-12 + 1e-10)),
         static_cast<float>(20 * std::log10(1e-12 + std::pow(10.0, -10.5)) + 10), 0.0f},
        {{0, -2}, static_cast<float>(20 * std::log10(2.0)), static_cast<float>(20 * std::log10(2.0) + 10), -90.0f},
    };
    // Each level may run different vector code, so the edge values are repeated for all that the
    // host supports.
    for (int level = 0; level <= HostMaxLevel(); ++level) {
        ForcedLevel at(level);
        for (const Case& c : cases) {
            float v = 0;
            CKArrayMath::LogMagdB20(&c.z, 1, &v, -200.0f);
            EXPECT_NEAR(v, c.dB20, 2e-3) << c.z.re << "," << c.z.im << " level " << level;
            EXPECT_GE(v, -200.0f) << "the floor is never undercut";
            CKArrayMath::LogMagdBm(&c.z, 1, &v, -200.0f);
            EXPECT_NEAR(v, c.dBm, 2e-3) << c.z.re << "," << c.z.im << " level " << level;
            EXPECT_GE(v, -200.0f);
            // The negative real axis must give 180 and not -180, and a zero sample must give 0.
            CKArrayMath::PhaseDeg(&c.z, 1, &v);
            EXPECT_NEAR(v, c.phase, 1e-4) << c.z.re << "," << c.z.im << " level " << level;
        }
        // Other floors.
        const CKComplex zero;
        float v = 0;
        // A floor of -120 makes the added term 10^-6, and 20 log10 of that is -120 again.
        CKArrayMath::LogMagdB20(&zero, 1, &v, -120.0f);
        EXPECT_NEAR(v, -120.0f, 1e-3);
        // The term here is 10^((-150 - 10) / 20) = 10^-8, so the result is -160 + 10 = -150.
        CKArrayMath::LogMagdBm(&zero, 1, &v, -150.0f);
        EXPECT_NEAR(v, -150.0f, 1e-3);
    }
}

TEST(CKArrayMathTest, UnwrapPhase)
{
    // Returns the unit vector at the given angle, so PhaseDeg yields the angle wrapped into one
    // turn.
    auto at = [](double deg) {
        const double r = deg * std::numbers::pi / 180.0;
        return CKComplex(static_cast<float>(std::cos(r)), static_cast<float>(std::sin(r)));
    };
    struct Case {
        std::vector<double> wrapped;
        std::vector<float> unwrapped;
    };
    // A step of more than 180 degrees between wrapped neighbours shifts that sample and the later
    // ones by 360. From 170 to -170 the step is -340, so 360 is added: -170 becomes 190 and -150
    // becomes 210. From -170 to 170 the step is +340, so 360 is subtracted and the result is -190.
    // The single sample checks that nothing is read beyond it.
    const Case cases[] = {
        {{170, -170, -150}, {170, 190, 210}},
        {{10, -175}, {10, 185}},
        {{-170, 170}, {-170, -190}},
        {{0, 90, 180, -90, 0, 90}, {0, 90, 180, 270, 360, 450}},
        {{42}, {42}},
    };
    for (const Case& c : cases) {
        std::vector<CKComplex> src;
        for (double d : c.wrapped)
            src.push_back(at(d));
        std::vector<float> dst(src.size());
        CKArrayMath::UnwrapPhaseDeg(src.data(), static_cast<int>(src.size()), dst.data());
        for (size_t i = 0; i < dst.size(); ++i)
            EXPECT_NEAR(dst[i], c.unwrapped[i], 1e-3) << "sample " << i << " of case from "
                                                      << c.wrapped[0];
    }
    // A step of exactly 180 degrees between wrapped neighbours changes nothing.
    CKComplex exact[2] = {{1, 0}, {-1, 0}};
    float out[2];
    // The parts are exact here, with no rounding from cos and sin, so the step is 180 to the last
    // bit. Correcting at 180 as well as beyond it would turn the second result into -180.
    CKArrayMath::UnwrapPhaseDeg(exact, 2, out);
    EXPECT_EQ(out[0], 0.0f);
    EXPECT_EQ(out[1], 180.0f);
}

TEST(CKArrayMathTest, SmallCases)
{
    // Conversions round to nearest with ties to even and saturate.
    const float halves[] = {1.5f, 2.5f, 40000.0f, -2.5f, -40000.0f, 0.49f};
    int16_t s[6];
    // 1.5 and 2.5 both become 2, because a tie goes to the even neighbour. 40000 is beyond the
    // 16-bit range and stops at 32767 instead of wrapping round.
    CKArrayMath::CopyArray(halves, 6, s);
    EXPECT_EQ(s[0], 2);
    EXPECT_EQ(s[1], 2);
    EXPECT_EQ(s[2], 32767);
    EXPECT_EQ(s[3], -2);
    EXPECT_EQ(s[4], -32768);
    EXPECT_EQ(s[5], 0);
    uint8_t u[6];
    // The unsigned target has 0 as its lower limit, so -2.5 becomes 0, and 40000 stops at 255.
    CKArrayMath::CopyArray(halves, 6, u);
    EXPECT_EQ(u[0], 2);
    EXPECT_EQ(u[2], 255);
    EXPECT_EQ(u[3], 0);

    // FindMax: the first index of the maximum.
    const float fm[] = {1, 5, 5};
    // Starting at -1, which is no valid index, shows that the call really writes the result.
    int index = -1;
    EXPECT_EQ(CKArrayMath::FindMax(fm, 3, &index), 5.0f);
    EXPECT_EQ(index, 1);
    // The minimum appears at indices 1 and 2, and the first must be returned.
    const float mins[] = {3, 1, 1};
    EXPECT_EQ(CKArrayMath::FindMin(mins, 3, &index), 1.0f);
    EXPECT_EQ(index, 1);

    // FindMaxPtByPt as a running max hold (out is b), into a third array and
    // into a itself.
    float a[3] = {1, 7, 3};
    float held[3] = {2, 4, 6};
    // Writing the output over the second input keeps the largest value seen so far for each point:
    // 2, 7 and 6 from the pairs (1, 2), (7, 4) and (3, 6).
    CKArrayMath::FindMaxPtByPt(a, held, 3, held);
    EXPECT_EQ(held[0], 2.0f);
    EXPECT_EQ(held[1], 7.0f);
    EXPECT_EQ(held[2], 6.0f);
    float b[3] = {5, 0, 5};
    float out[3];
    CKArrayMath::FindMaxPtByPt(a, b, 3, out);
    EXPECT_EQ(out[0], 5.0f);
    EXPECT_EQ(out[1], 7.0f);
    EXPECT_EQ(out[2], 5.0f);
    // Here the output is the first input, which still holds 1, 7, 3. Element 1 is the telling one:
    // copying b over a before comparing would lose the 7 and leave 0.
    CKArrayMath::FindMaxPtByPt(a, b, 3, a);
    EXPECT_EQ(a[0], 5.0f);
    EXPECT_EQ(a[1], 7.0f);
    EXPECT_EQ(a[2], 5.0f);

    // NormalizeToOne divides by the largest part magnitude; zeros stay zeros.
    CKComplex c[3] = {{1, 2}, {-4, 0.5f}, {2, -3}};
    // The divisor is 4, the largest absolute real or imaginary part, and not the largest complex
    // magnitude, which is slightly more. So -4 becomes -1, 2 becomes 0.5 and -3 becomes -0.75.
    CKArrayMath::NormalizeToOne(c, 3);
    EXPECT_EQ(c[1].re, -1.0f);
    EXPECT_EQ(c[0].im, 0.5f);
    EXPECT_EQ(c[2].im, -0.75f);
    CKComplex zeros[2];
    // The largest part is 0 here, and a plain division by it would give NaN.
    CKArrayMath::NormalizeToOne(zeros, 2);
    EXPECT_EQ(zeros[0].re, 0.0f);
    EXPECT_FALSE(std::isnan(zeros[1].im));

    // Integer additions saturate.
    int32_t big[2] = {INT32_MAX - 1, INT32_MIN + 1};
    const int32_t add[2] = {5, -5};
    // The sums pass the 32-bit limits by 4 at each end and must stop at them instead of wrapping
    // round.
    CKArrayMath::ArrayAdd(add, 2, big);
    EXPECT_EQ(big[0], INT32_MAX);
    EXPECT_EQ(big[1], INT32_MIN);
    // Works on from the saturated values: the maximum drops by 10 as usual, while the minimum
    // cannot go lower and stays.
    CKArrayMath::ArrayScalarAdd(big, -10, 2);
    EXPECT_EQ(big[0], INT32_MAX - 10);
    EXPECT_EQ(big[1], INT32_MIN);

    // Only the real or the imaginary part.
    const CKComplex parts[2] = {{1, 2}, {3, 4}};
    float re[2] = {0, 0}, im[2] = {0, 0};
    // A null pointer for one part means that part is skipped, as long as the other is given. re
    // must therefore still be zero after this call.
    CKArrayMath::CopyArray(parts, 2, nullptr, im);
    EXPECT_EQ(im[1], 4.0f);
    EXPECT_EQ(re[1], 0.0f);
    CKArrayMath::CopyArray(parts, 2, re, nullptr);
    EXPECT_EQ(re[1], 3.0f);
}

// ------------------------------------------------------------------ every level

struct Inputs {
    // The scenarios skip element 0, which leaves 1028 elements to process. That is four more than
    // a multiple of 16, so code working in blocks of 8 or 16 also has a remainder to handle.
    static constexpr int N = 1029;
    std::vector<float> f1, f2, fs;
    std::vector<double> d1, d2;
    std::vector<CKComplex> c1, c2;
    std::vector<int32_t> i1;
    std::vector<int16_t> s1;
    std::vector<uint8_t> u1;

    Inputs()
    {
        // The fixed seed repeats the same data on each run with a given standard library. All
        // arrays draw from this one generator in turn, so adding or removing a draw changes the
        // values that follow.
        std::mt19937 rng(20240611);
        std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
        std::uniform_real_distribution<float> wide(-70000.0f, 70000.0f);
        std::uniform_int_distribution<int> ints(-2000000000, 2000000000);
        for (int i = 0; i < N; ++i) {
            f1.push_back(unit(rng) * 100.0f);
            f2.push_back(unit(rng) * 100.0f);
            // Halves, out-of-range values and ordinary values for the
            // conversions to integers.
            fs.push_back(i % 7 == 0 ? std::floor(wide(rng)) + 0.5f : wide(rng));
            // Values reach up to 1e6 either way. The conversion scenario multiplies them by 3000,
            // giving up to 3e9, which passes the 32-bit range and tests saturation.
            d1.push_back(static_cast<double>(unit(rng)) * 1e6);
            d2.push_back(static_cast<double>(unit(rng)) * 1e6);
            // Zeros and tiny samples test the decibel floor.
            c1.push_back(i % 11 == 0 ? CKComplex() : CKComplex(unit(rng), unit(rng)));
            c2.push_back(CKComplex(unit(rng), unit(rng)));
            i1.push_back(ints(rng));
            // The remainder keeps the sign of the number, so the values run from -32767 to 32767
            // and fit 16 bits.
            s1.push_back(static_cast<int16_t>(ints(rng) % 32768));
            u1.push_back(static_cast<uint8_t>(ints(rng) & 0xFF));
        }
        // A magnitude of about 1.4e-12 lies well below the 1e-10 floor term without being zero. It
        // replaces a random sample, since index 5 is not one of the zeroed multiples of 11.
        c1[5] = CKComplex(1e-12f, -1e-12f);
    }
};

// Runs a wrapper on one element past the start of the inputs (so the vector
// code sees unaligned arrays) and returns its results as doubles.
struct Scenario {
    const char* name;
    double tolerance; // 0: bit-exact across levels and against the oracle
    // Returns the whole array, including the skipped element 0, so a write in front of the range
    // shows up as a difference between levels.
    std::function<std::vector<double>(const Inputs&, int n)> run;
    // Left null when the results do not map one to one to input elements, or depend on earlier
    // ones. Such a scenario is compared only with level 0.
    std::function<double(const Inputs&, int i)> oracle; // element i+1 of the inputs
};

// A double holds each float and each integer of up to 32 bits exactly, so converting the results
// hides no difference from the bit-exact comparisons.
template <typename T>
std::vector<double> AsDoubles(const std::vector<T>& v)
{
    return std::vector<double>(v.begin(), v.end());
}

// Writes real and imaginary parts in turn, so the output is twice as long and its index no longer
// matches an input element. That is why the scenarios using it have no oracle.
std::vector<double> Parts(const std::vector<CKComplex>& v)
{
    std::vector<double> out;
    for (const CKComplex& z : v) {
        out.push_back(z.re);
        out.push_back(z.im);
    }
    return out;
}

double NearestEven(double x, double lo, double hi)
{
    // Limits are applied before rounding, so 40000 gives 32767 for a 16-bit target. Values inside
    // the range use the current rounding mode, which by default sends 2.5 to 2.
    if (x >= hi)
        return hi;
    if (x <= lo)
        return lo;
    return std::nearbyint(x);
}

std::vector<Scenario> Scenarios()
{
    using M = CKArrayMath;
    const double degree = 180.0 / std::numbers::pi;
    // The reference magnitude is computed in double, so its own rounding is far below the
    // tolerances of the float results.
    auto mag = [](const CKComplex& z) { return std::hypot(double(z.re), double(z.im)); };
    // Inputs are shared by all levels, so in-place scenarios work on a copy. Scenarios returning
    // one number for a complex value pack both parts: re + 1000 * im exposes an imaginary part
    // that was not cleared. Element 1 is the first one processed, so the ramp oracles use i - 1.
    // The float ramp steps by 0.25, which is exact in binary and allows tolerance 0, while 0.1 is
    // not and needs a small one.
    std::vector<Scenario> s = {
        {"ArrayAdd f32", 0, [](const Inputs& in, int n) { auto d = in.f2; M::ArrayAdd(in.f1.data() + 1, n, d.data() + 1); return AsDoubles(d); },
         [](const Inputs& in, int i) { return double(in.f2[i] + in.f1[i]); }},
        {"ArrayDiff f64", 0, [](const Inputs& in, int n) { auto d = in.d2; M::ArrayDiff(in.d1.data() + 1, n, d.data() + 1); return AsDoubles(d); },
         [](const Inputs& in, int i) { return in.d2[i] - in.d1[i]; }},
        {"ArrayMult f32", 0, [](const Inputs& in, int n) { auto d = in.f2; M::ArrayMult(in.f1.data() + 1, n, d.data() + 1); return AsDoubles(d); },
         [](const Inputs& in, int i) { return double(in.f2[i] * in.f1[i]); }},
        {"ArrayScalarAdd f64", 0, [](const Inputs& in, int n) { auto d = in.d1; M::ArrayScalarAdd(d.data() + 1, 0.25, n); return AsDoubles(d); },
         [](const Inputs& in, int i) { return in.d1[i] + 0.25; }},
        {"ArrayScalarMult f32", 0, [](const Inputs& in, int n) { auto d = in.f1; M::ArrayScalarMult(d.data() + 1, 3.0f, n); return AsDoubles(d); },
         [](const Inputs& in, int i) { return double(in.f1[i] * 3.0f); }},
        {"ArrayScalarMult f64", 0, [](const Inputs& in, int n) { auto d = in.d1; M::ArrayScalarMult(d.data() + 1, -1.5, n); return AsDoubles(d); },
         [](const Inputs& in, int i) { return in.d1[i] * -1.5; }},
        {"Abs f64", 0, [](const Inputs& in, int n) { auto d = in.d1; M::Abs(d.data() + 1, n); return AsDoubles(d); },
         [](const Inputs& in, int i) { return std::fabs(in.d1[i]); }},
        {"CopyArray f32 to f64", 0, [](const Inputs& in, int n) { std::vector<double> d(in.f1.size()); M::CopyArray(in.f1.data() + 1, n, d.data() + 1); return d; },
         [](const Inputs& in, int i) { return double(in.f1[i]); }},
        {"CopyArray u8 to f32", 0, [](const Inputs& in, int n) { std::vector<float> d(in.u1.size()); M::CopyArray(in.u1.data() + 1, n, d.data() + 1); return AsDoubles(d); },
         [](const Inputs& in, int i) { return double(in.u1[i]); }},
        {"CopyArray i16 to f32", 0, [](const Inputs& in, int n) { std::vector<float> d(in.s1.size()); M::CopyArray(in.s1.data() + 1, n, d.data() + 1); return AsDoubles(d); },
         [](const Inputs& in, int i) { return double(in.s1[i]); }},
        {"CopyArray f32 to i16", 0, [](const Inputs& in, int n) { std::vector<int16_t> d(in.fs.size()); M::CopyArray(in.fs.data() + 1, n, d.data() + 1); return AsDoubles(d); },
         [](const Inputs& in, int i) { return NearestEven(in.fs[i], -32768, 32767); }},
        {"CopyArray f32 to u8", 0, [](const Inputs& in, int n) { std::vector<uint8_t> d(in.f1.size()); auto src = in.f1; for (float& v : src) v *= 2.0f; M::CopyArray(src.data() + 1, n, d.data() + 1); return AsDoubles(d); },
         [](const Inputs& in, int i) { return NearestEven(in.f1[i] * 2.0f, 0, 255); }},
        {"CopyArray f32 to i32", 0, [](const Inputs& in, int n) { std::vector<int32_t> d(in.fs.size()); M::CopyArray(in.fs.data() + 1, n, d.data() + 1); return AsDoubles(d); },
         [](const Inputs& in, int i) { return NearestEven(in.fs[i], INT32_MIN, INT32_MAX); }},
        {"CopyArray f64 to i32", 0, [](const Inputs& in, int n) { std::vector<int32_t> d(in.d1.size()); auto src = in.d1; for (double& v : src) v *= 3000.0; M::CopyArray(src.data() + 1, n, d.data() + 1); return AsDoubles(d); },
         [](const Inputs& in, int i) { return NearestEven(in.d1[i] * 3000.0, INT32_MIN, INT32_MAX); }},
        {"CopyArray f32 to complex", 0, [](const Inputs& in, int n) { std::vector<CKComplex> d(in.f1.size(), CKComplex(9, 9)); M::CopyArray(in.f1.data() + 1, n, d.data() + 1); std::vector<double> o; for (auto& z : d) o.push_back(z.re + 1000.0 * z.im); return o; },
         [](const Inputs& in, int i) { return double(in.f1[i]); }},
        {"CopyArray join", 0, [](const Inputs& in, int n) { std::vector<CKComplex> d(in.f1.size()); M::CopyArray(in.f1.data() + 1, in.f2.data() + 1, n, d.data() + 1); std::vector<double> o; for (auto& z : d) o.push_back(z.re * 1000.0 + z.im); return o; },
         [](const Inputs& in, int i) { return double(in.f1[i]) * 1000.0 + in.f2[i]; }},
        {"CopyArray split", 0, [](const Inputs& in, int n) { std::vector<float> re(in.c1.size()), im(in.c1.size()); M::CopyArray(in.c1.data() + 1, n, re.data() + 1, im.data() + 1); std::vector<double> o; for (size_t i = 0; i < re.size(); ++i) o.push_back(re[i] * 4096.0 + im[i]); return o; },
         [](const Inputs& in, int i) { return double(in.c1[i].re) * 4096.0 + in.c1[i].im; }},
        {"CopyArray real parts", 0, [](const Inputs& in, int n) { std::vector<float> d(in.c2.size()); M::CopyArray(in.c2.data() + 1, n, d.data() + 1); return AsDoubles(d); },
         [](const Inputs& in, int i) { return double(in.c2[i].re); }},
        {"ValueFill f64", 0, [](const Inputs& in, int n) { std::vector<double> d(in.d1.size()); M::ValueFill(d.data() + 1, -3.25, n); return d; },
         [](const Inputs&, int) { return -3.25; }},
        {"ZeroFill f32", 0, [](const Inputs& in, int n) { auto d = in.f1; M::ZeroFill(d.data() + 1, n); return AsDoubles(d); },
         [](const Inputs&, int) { return 0.0; }},
        {"ZeroFill complex range", 0, [](const Inputs& in, int n) { auto d = in.c2; M::ZeroFill(d.data(), 1, n); return Parts(d); },
         nullptr},
        {"Ramp f32", 0, [](const Inputs& in, int n) { std::vector<float> d(in.f1.size()); M::Ramp(d.data() + 1, n, -100.0f, 0.25f); return AsDoubles(d); },
         [](const Inputs&, int i) { return -100.0 + (i - 1) * 0.25; }},
        {"Ramp f64", 1e-12, [](const Inputs& in, int n) { std::vector<double> d(in.d1.size()); M::Ramp(d.data() + 1, n, 5.0, 0.1); return d; },
         [](const Inputs&, int i) { return 5.0 + (i - 1) * 0.1; }},
        {"LimitMaxValue f32", 0, [](const Inputs& in, int n) { auto d = in.f1; M::LimitMaxValue(d.data() + 1, n, 10.0f); return AsDoubles(d); },
         [](const Inputs& in, int i) { return double(std::min(in.f1[i], 10.0f)); }},
        {"LimitMinValue f64", 0, [](const Inputs& in, int n) { auto d = in.d1; M::LimitMinValue(d.data() + 1, n, -5.0); return d; },
         [](const Inputs& in, int i) { return std::max(in.d1[i], -5.0); }},
        {"LimitMaxValue i32", 0, [](const Inputs& in, int n) { auto d = in.i1; M::LimitMaxValue(d.data() + 1, n, 7); return AsDoubles(d); },
         [](const Inputs& in, int i) { return double(std::min(in.i1[i], 7)); }},
        {"LimitMinValue i32", 0, [](const Inputs& in, int n) { auto d = in.i1; M::LimitMinValue(d.data() + 1, n, 7); return AsDoubles(d); },
         [](const Inputs& in, int i) { return double(std::max(in.i1[i], 7)); }},
        {"FindMaxPtByPt", 0, [](const Inputs& in, int n) { auto held = in.f2; M::FindMaxPtByPt(in.f1.data() + 1, held.data() + 1, n, held.data() + 1); return AsDoubles(held); },
         [](const Inputs& in, int i) { return double(std::max(in.f1[i], in.f2[i])); }},
        {"Sqrt", 1e-6, [](const Inputs& in, int n) { std::vector<float> src(in.f1.size()), d(in.f1.size()); for (size_t i = 0; i < src.size(); ++i) src[i] = std::fabs(in.f1[i]); M::Sqrt(src.data() + 1, n, d.data() + 1); return AsDoubles(d); },
         [](const Inputs& in, int i) { return std::sqrt(std::fabs(double(in.f1[i]))); }},
        {"Magnitude", 1e-6, [](const Inputs& in, int n) { std::vector<float> d(in.c1.size()); M::Magnitude(in.c1.data() + 1, n, d.data() + 1); return AsDoubles(d); },
         [mag](const Inputs& in, int i) { return mag(in.c1[i]); }},
        {"MagSqr", 2e-6, [](const Inputs& in, int n) { std::vector<float> d(in.c1.size()); M::MagSqr(in.c1.data() + 1, n, d.data() + 1); return AsDoubles(d); },
         [mag](const Inputs& in, int i) { return mag(in.c1[i]) * mag(in.c1[i]); }},
        {"ArrayMult complex", 1e-6, [](const Inputs& in, int n) { auto d = in.c2; M::ArrayMult(in.c1.data() + 1, n, d.data() + 1); return Parts(d); },
         nullptr},
        {"ArrayScalarMult complex", 0, [](const Inputs& in, int n) { auto d = in.c1; M::ArrayScalarMult(d.data() + 1, 0.5f, n); return Parts(d); },
         nullptr},
        {"LogMagdB20", 2e-3, [](const Inputs& in, int n) { std::vector<float> d(in.c1.size()); M::LogMagdB20(in.c1.data() + 1, n, d.data() + 1, -200.0f); return AsDoubles(d); },
         [mag](const Inputs& in, int i) { return 20.0 * std::log10(mag(in.c1[i]) + 1e-10); }},
        {"LogMagdBm", 2e-3, [](const Inputs& in, int n) { std::vector<float> d(in.c1.size()); M::LogMagdBm(in.c1.data() + 1, n, d.data() + 1, -200.0f); return AsDoubles(d); },
         [mag](const Inputs& in, int i) { return 20.0 * std::log10(mag(in.c1[i]) + std::pow(10.0, -10.5)) + 10.0; }},
        {"PhaseDeg", 1e-3, [](const Inputs& in, int n) { std::vector<float> d(in.c2.size()); M::PhaseDeg(in.c2.data() + 1, n, d.data() + 1); return AsDoubles(d); },
         [degree](const Inputs& in, int i) { return std::atan2(double(in.c2[i].im), double(in.c2[i].re)) * degree; }},
        {"UnwrapPhaseDeg", 2e-3, [](const Inputs& in, int n) { std::vector<float> d(in.c2.size()); M::UnwrapPhaseDeg(in.c2.data() + 1, n, d.data() + 1); return AsDoubles(d); },
         nullptr},
        {"Reductions", 1e-4, [](const Inputs& in, int n) {
             // The order of these thirteen values must match the list returned by ReductionOracle,
             // since they are compared by position.
             int fi = -1, fj = -1, di = -1, dj = -1;
             std::vector<double> o;
             o.push_back(M::Sum(in.f1.data() + 1, n));
             // The index is pushed in a statement of its own, after the call that writes it.
             o.push_back(M::FindMax(in.f1.data() + 1, n, &fi));
             o.push_back(fi);
             o.push_back(M::FindMax(in.d1.data() + 1, n));
             o.push_back(M::FindMaxAbs(in.f1.data() + 1, n));
             o.push_back(M::FindMin(in.f1.data() + 1, n));
             o.push_back(M::FindMin(in.f1.data() + 1, n, &fj));
             o.push_back(fj);
             o.push_back(M::FindMin(in.d1.data() + 1, n));
             o.push_back(M::FindMin(in.d1.data() + 1, n, &di));
             o.push_back(di);
             double lo = 0, hi = 0;
             M::FindMinMax(in.d1.data() + 1, n, &lo, &hi);
             o.push_back(lo);
             o.push_back(hi);
             (void)dj;
             return o;
         },
         nullptr},
    };
    return s;
}

// An oracle of the reductions, which return one value each.
std::vector<double> ReductionOracle(const Inputs& in, int n)
{
    // Uses the same offset of one element as the scenario, so the indices count from the same
    // place. n must be at least 1, because element 0 is read before the loop.
    const float* f = in.f1.data() + 1;
    const double* d = in.d1.data() + 1;
    // Summing in double keeps the reference more precise than a float sum, which is the only
    // reduction later compared with a tolerance.
    double sum = 0;
    int fmax = 0, fmin = 0, dmax = 0, dmin = 0;
    float amax = std::fabs(f[0]);
    for (int i = 0; i < n; ++i) {
        sum += f[i];
        // The strict comparison keeps the first index when the extreme value occurs more than
        // once, the rule the wrappers also follow.
        if (f[i] > f[fmax])
            fmax = i;
        if (f[i] < f[fmin])
            fmin = i;
        if (d[i] > d[dmax])
            dmax = i;
        if (d[i] < d[dmin])
            dmin = i;
        amax = std::max(amax, std::fabs(f[i]));
    }
    // Some values appear twice because the scenario gets the same extreme through several
    // overloads, with and without an index, and again from FindMinMax.
    return {sum, f[fmax], double(fmax), d[dmax], amax, f[fmin], f[fmin], double(fmin),
            d[dmin], d[dmin], double(dmin), d[dmin], d[dmax]};
}

bool Close(double got, double want, double tolerance)
{
    // Exact equality also rejects NaN, which equals nothing, not even itself.
    if (tolerance == 0)
        return got == want;
    // The tolerance is absolute up to a magnitude of 1 and relative above it. With 2e-3, a wanted
    // 0.5 allows 0.002, but a wanted -200 allows 0.4. NaN fails here too.
    return std::fabs(got - want) <= tolerance * std::max(1.0, std::fabs(want));
}

// Every wrapper gives the oracle's result at every level the host can run, and
// the levels agree with the generic one (bit for bit except where the vector
// code rounds differently: roots, magnitudes, logarithms, phases, products).
TEST(CKArrayMathTest, SameResultsAtEveryLevel)
{
    const Inputs in;
    // One less than the array size, because each run starts at element 1 and must end at the last
    // one.
    const int n = Inputs::N - 1;
    const int maxLevel = HostMaxLevel();
    for (const Scenario& s : Scenarios()) {
        std::vector<double> generic;
        // Level 0 has to come first, since it fills the generic results that the other levels are
        // compared with.
        for (int level = 0; level <= maxLevel; ++level) {
            ForcedLevel at(level);
            const std::vector<double> got = s.run(in, n);
            if (level == 0)
                generic = got;
            // An ASSERT, because the loop below indexes both arrays with the same counter and must
            // not start if their sizes differ.
            ASSERT_EQ(got.size(), generic.size()) << s.name;
            // Shared by the two loops below, so a scenario that is wrong throughout prints at most
            // three mismatches per level.
            int bad = 0;
            for (size_t i = 0; i < got.size() && bad < 3; ++i)
                if (!Close(got[i], generic[i], s.tolerance)) {
                    ADD_FAILURE() << s.name << " level " << level << " element " << i << ": "
                                  << got[i] << " against generic " << generic[i];
                    ++bad;
                }
            // An empty function tests false, which skips the scenarios without an oracle. Element
            // 0 is left out because the oracles describe processed elements only.
            if (s.oracle) {
                // The untouched first element and the results.
                for (int i = 0; i < n && bad < 3; ++i)
                    if (!Close(got[i + 1], s.oracle(in, i + 1), s.tolerance)) {
                        ADD_FAILURE() << s.name << " level " << level << " element " << i + 1
                                      << ": " << got[i + 1] << " against "
                                      << s.oracle(in, i + 1);
                        ++bad;
                    }
            }
            // Selected by name, so renaming that scenario would silently drop this check.
            if (std::string(s.name) == "Reductions") {
                const std::vector<double> want = ReductionOracle(in, n);
                // Only the sum, at position 0, may differ by rounding. Extremes and indices are
                // picked from the data, so they must match exactly, which is stricter than the
                // tolerance used between levels.
                for (size_t i = 0; i < want.size(); ++i)
                    EXPECT_TRUE(Close(got[i], want[i], i == 0 ? 1e-4 : 0))
                        << "reduction " << i << " level " << level << ": " << got[i]
                        << " against " << want[i];
            }
            // A prefix test that matches both LogMagdB20 and LogMagdBm. The relative tolerance
            // would accept -200.4 for a wanted -200, so the floor needs this separate check.
            if (std::string(s.name).rfind("LogMag", 0) == 0) {
                // Starts at 1 because element 0 is never written by the wrapper and keeps its
                // initial zero.
                for (size_t i = 1; i < got.size(); ++i)
                    EXPECT_GE(got[i], -200.0) << s.name << " level " << level;
            }
        }
    }
}

} // namespace
