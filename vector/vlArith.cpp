// Dispatch tables and entry points of the element-wise arithmetic. Slots that
// hold a lower level's implementation name it.

#include "vector/vlArith.h"

// Binds each public arithmetic name to its implementations, listed in rising order: generic, SSE,
// SSE2, SSE3, SSSE3. A slot may name its own level or a lower one, never a higher one, since the
// processor chosen for that slot could lack the instructions. Hence the F64 entries repeat the
// generic code in the SSE slot, as SSE has no double-precision vector arithmetic, and many SSSE3
// slots reuse SSE2 or SSE3 code. The DISPATCH forms also take the parameter list and the matching
// argument list, which must agree in order; the TABLE forms take just the name and its slots.
// Moving a slot can change the last bits of complex products and quotients.
VL_DISPATCH_SLOTS(vlStatus, vlAdd_F32_InPlace, (const F32* src, F32* srcDst, int len), (src, srcDst, len),
                  vlAdd_F32_InPlace_Generic, vlAdd_F32_InPlace_SSE, vlAdd_F32_InPlace_SSE2, vlAdd_F32_InPlace_SSE2, vlAdd_F32_InPlace_SSE2)
VL_TABLE_SLOTS(vlSubtract_F32_InPlace, vlSubtract_F32_InPlace_Generic, vlSubtract_F32_InPlace_SSE, vlSubtract_F32_InPlace_SSE2, vlSubtract_F32_InPlace_SSE2, vlSubtract_F32_InPlace_SSE2)
VL_DISPATCH_SLOTS(vlStatus, vlMultiply_F32_InPlace, (const F32* src, F32* srcDst, int len), (src, srcDst, len),
                  vlMultiply_F32_InPlace_Generic, vlMultiply_F32_InPlace_SSE, vlMultiply_F32_InPlace_SSE2, vlMultiply_F32_InPlace_SSE2, vlMultiply_F32_InPlace_SSE2)
VL_TABLE_SLOTS(vlAdd_CF32_InPlace, vlAdd_CF32_InPlace_Generic, vlAdd_CF32_InPlace_SSE, vlAdd_CF32_InPlace_SSE2, vlAdd_CF32_InPlace_SSE2, vlAdd_CF32_InPlace_SSE2)
VL_TABLE_SLOTS(vlSubtract_CF32_InPlace, vlSubtract_CF32_InPlace_Generic, vlSubtract_CF32_InPlace_SSE, vlSubtract_CF32_InPlace_SSE2, vlSubtract_CF32_InPlace_SSE2, vlSubtract_CF32_InPlace_SSE2)

VL_TABLE_SLOTS(vlAdd_F64_InPlace, vlAdd_F64_InPlace_Generic, vlAdd_F64_InPlace_Generic, vlAdd_F64_InPlace_SSE2,
               vlAdd_F64_InPlace_SSE3, vlAdd_F64_InPlace_SSE3)
VL_DISPATCH_SLOTS(vlStatus, vlSubtract_F64_InPlace, (const F64* src, F64* srcDst, int len), (src, srcDst, len),
                  vlSubtract_F64_InPlace_Generic, vlSubtract_F64_InPlace_Generic, vlSubtract_F64_InPlace_SSE2,
                  vlSubtract_F64_InPlace_SSE3, vlSubtract_F64_InPlace_SSE3)

VL_DISPATCH_SLOTS(vlStatus, vlAddConst_F32_InPlace, (F32 value, F32* srcDst, int len), (value, srcDst, len),
                  vlAddConst_F32_InPlace_Generic, vlAddConst_F32_InPlace_SSE, vlAddConst_F32_InPlace_SSE2,
                  vlAddConst_F32_InPlace_SSE3, vlAddConst_F32_InPlace_SSE3)
VL_DISPATCH_SLOTS(vlStatus, vlMultiplyConst_F32_InPlace, (F32 value, F32* srcDst, int len), (value, srcDst, len),
                  vlMultiplyConst_F32_InPlace_Generic, vlMultiplyConst_F32_InPlace_SSE,
                  vlMultiplyConst_F32_InPlace_SSE2, vlMultiplyConst_F32_InPlace_SSE3,
                  vlMultiplyConst_F32_InPlace_SSE3)
VL_DISPATCH_SLOTS(vlStatus, vlAddConst_F64_InPlace, (F64 value, F64* srcDst, int len), (value, srcDst, len),
                  vlAddConst_F64_InPlace_Generic, vlAddConst_F64_InPlace_Generic, vlAddConst_F64_InPlace_SSE2,
                  vlAddConst_F64_InPlace_SSE3, vlAddConst_F64_InPlace_SSSE3)
VL_DISPATCH_SLOTS(vlStatus, vlMultiplyConst_F64_InPlace, (F64 value, F64* srcDst, int len), (value, srcDst, len),
                  vlMultiplyConst_F64_InPlace_Generic, vlMultiplyConst_F64_InPlace_Generic,
                  vlMultiplyConst_F64_InPlace_SSE2, vlMultiplyConst_F64_InPlace_SSE3,
                  vlMultiplyConst_F64_InPlace_SSSE3)
VL_DISPATCH_SLOTS(vlStatus, vlMultiplyConst_CF32_InPlace, (F32 re, F32 im, CF32* srcDst, int len),
                  (re, im, srcDst, len), vlMultiplyConst_CF32_InPlace_Generic, vlMultiplyConst_CF32_InPlace_SSE,
                  vlMultiplyConst_CF32_InPlace_SSE2, vlMultiplyConst_CF32_InPlace_SSE3,
                  vlMultiplyConst_CF32_InPlace_SSE3)

VL_DISPATCH(vlStatus, vlMultiply_CF32_InPlace, (const CF32* src, CF32* srcDst, int len), (src, srcDst, len))
// One SIMD quotient serves the four SIMD levels.
VL_TABLE_SLOTS(vlDivide_CF32_InPlace, vlDivide_CF32_InPlace_Generic, vlDivide_CF32_InPlace_SSE,
               vlDivide_CF32_InPlace_SSE, vlDivide_CF32_InPlace_SSE, vlDivide_CF32_InPlace_SSE)

// Scaled integer addition: the SSE level has no integer vector instructions and
// runs the generic scalar code; SSSE3 runs the SSE3 kernels.
VL_DISPATCH_SLOTS(vlStatus, vlAddScaled_I32_InPlace, (const I32* src, I32* srcDst, int len, int scaleFactor),
                  (src, srcDst, len, scaleFactor), vlAddScaled_I32_InPlace_Generic, vlAddScaled_I32_InPlace_Generic,
                  vlAddScaled_I32_InPlace_SSE2, vlAddScaled_I32_InPlace_SSE3, vlAddScaled_I32_InPlace_SSE3)
VL_DISPATCH_SLOTS(vlStatus, vlAddConstScaled_I32_InPlace, (I32 value, I32* srcDst, int len, int scaleFactor),
                  (value, srcDst, len, scaleFactor), vlAddConstScaled_I32_InPlace_Generic,
                  vlAddConstScaled_I32_InPlace_Generic, vlAddConstScaled_I32_InPlace_SSE2,
                  vlAddConstScaled_I32_InPlace_SSE3, vlAddConstScaled_I32_InPlace_SSE3)
