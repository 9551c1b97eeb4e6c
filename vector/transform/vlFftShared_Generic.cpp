// Steps both FFT directions share at the generic level: the swap-pair
// bit-reversal permutation, the scaling pass and the fixed small transforms.

#include "vector/transform/vlFftKernels.h"

#include <cstring>

namespace {

inline void Swap(CF32* a, CF32* b) {
    const CF32 t = *a;
    *a = *b;
    *b = t;
}

}  // namespace

// Index i = h*N/2 + 2m + l with m the middle order-2 bits: the four points that
// share m move together to the group of rev(m), so each table entry moves four
// points and every access is to pairs of neighbouring points.
void vlFftBitReverse_CF32_InPlace_Generic(CF32* x, size_t n, const U32* t) {
    if (n < 4) return;
    const size_t h = n / 2;
    size_t i = 0;
    for (; t[i] != 0; i += 2) {
        const size_t a = t[i] / 2, b = t[i + 1] / 2;  // points 2k and 2r
        Swap(x + a, x + b);
        Swap(x + a + 1, x + h + b);
        Swap(x + h + a, x + b + 1);
        Swap(x + h + a + 1, x + h + b + 1);
    }
    Swap(x + 1, x + h);  // k = 0 reverses to itself
    for (++i; t[i] != 0; ++i) {
        const size_t a = t[i] / 2;
        Swap(x + a + 1, x + h + a);
    }
}

void vlFftBitReverse_CF32_Generic(const CF32* x, CF32* y, size_t n, const U32* t) {
    if (n < 4) {
        y[0] = x[0];
        if (n > 1) y[n - 1] = x[n - 1];
        return;
    }
    const size_t h = n / 2;
    size_t i = 0;
    for (; t[i] != 0; i += 2) {
        const size_t a = t[i] / 2, b = t[i + 1] / 2;
        y[b] = x[a];
        y[b + 1] = x[h + a];
        y[h + b] = x[a + 1];
        y[h + b + 1] = x[h + a + 1];
        y[a] = x[b];
        y[a + 1] = x[h + b];
        y[h + a] = x[b + 1];
        y[h + a + 1] = x[h + b + 1];
    }
    for (size_t a = 0;;) {  // k = 0, then the self-reversed entries
        y[a] = x[a];
        y[a + 1] = x[h + a];
        y[h + a] = x[a + 1];
        y[h + a + 1] = x[h + a + 1];
        if (t[++i] == 0) break;
        a = t[i] / 2;
    }
}

void vlFftScale_F32_InPlace_Generic(F32 scale, F32* p, size_t count) {
    size_t i = 0;
    for (; i + 4 <= count; i += 4) {
        p[i] *= scale;
        p[i + 1] *= scale;
        p[i + 2] *= scale;
        p[i + 3] *= scale;
    }
    for (; i < count; ++i) p[i] *= scale;
}

namespace {

// Complex values in the extended precision of the generic level.
struct Cx {
    double re, im;
};
inline Cx Load(const CF32& v) { return Cx{v.re, v.im}; }
inline CF32 Store(Cx v) { return CF32{static_cast<F32>(v.re), static_cast<F32>(v.im)}; }
inline Cx operator+(Cx a, Cx b) { return Cx{a.re + b.re, a.im + b.im}; }
inline Cx operator-(Cx a, Cx b) { return Cx{a.re - b.re, a.im - b.im}; }
inline Cx operator*(double s, Cx a) { return Cx{s * a.re, s * a.im}; }
// sigma * i * v, sigma = +1 (inverse) or -1 (forward)
inline Cx TimesI(Cx v, double sigma) { return Cx{-sigma * v.im, sigma * v.re}; }
// v * exp(sigma*i*pi/4) = sqrt(1/2) * (re - sigma*im, im + sigma*re)
inline Cx Eighth(Cx v, double sigma, double c) {
    return Cx{c * (v.re - sigma * v.im), c * (v.im + sigma * v.re)};
}
// v * exp(3*sigma*i*pi/4) = sqrt(1/2) * (-re - sigma*im, sigma*re - im)
inline Cx ThreeEighths(Cx v, double sigma, double c) {
    return Cx{c * (-v.re - sigma * v.im), c * (sigma * v.re - v.im)};
}

}  // namespace

void vlFftSmall_CF32(const CF32* src, CF32* dst, int order, bool inverse, bool scaled, F32 scale) {
    const double s = scaled ? static_cast<double>(scale) : 1.0;
    const double sigma = inverse ? 1.0 : -1.0;
    switch (order) {
        case 0:
            dst[0] = scaled ? Store(s * Load(src[0])) : src[0];
            return;
        case 1: {
            const Cx x0 = Load(src[0]), x1 = Load(src[1]);
            dst[0] = Store(s * (x0 + x1));
            dst[1] = Store(s * (x0 - x1));
            return;
        }
        case 2: {
            const Cx x0 = Load(src[0]), x1 = Load(src[1]), x2 = Load(src[2]), x3 = Load(src[3]);
            const Cx a = s * (x0 + x2), b = s * (x0 - x2), c = s * (x1 + x3), d = s * (x1 - x3);
            dst[0] = Store(a + c);
            dst[2] = Store(a - c);
            dst[1] = Store(b + TimesI(d, sigma));
            dst[3] = Store(b - TimesI(d, sigma));
            return;
        }
        case 3: {
            Cx a[4], b[4];
            for (int n = 0; n < 4; ++n) {
                const Cx lo = Load(src[n]), hi = Load(src[n + 4]);
                a[n] = s * (lo + hi);
                b[n] = s * (lo - hi);
            }
            // The float nearest sqrt(1/2), as the other levels use it.
            const double c = static_cast<double>(0.70710677f);
            const Cx e0 = a[0] + a[2], e1 = a[1] + a[3], e2 = a[0] - a[2], e3 = a[1] - a[3];
            const Cx u = b[0] + TimesI(b[2], sigma), v = b[0] - TimesI(b[2], sigma);
            const Cx p = Eighth(b[1], sigma, c) + ThreeEighths(b[3], sigma, c);
            const Cx r = ThreeEighths(b[1], sigma, c) + Eighth(b[3], sigma, c);
            dst[0] = Store(e0 + e1);
            dst[4] = Store(e0 - e1);
            dst[2] = Store(e2 + TimesI(e3, sigma));
            dst[6] = Store(e2 - TimesI(e3, sigma));
            dst[1] = Store(u + p);
            dst[5] = Store(u - p);
            dst[3] = Store(v + r);
            dst[7] = Store(v - r);
            return;
        }
        default:
            return;
    }
}

void vlFftZeroPadded_CF32(const CF32* src, CF32* dst, size_t n, size_t live) {
    if (src != dst && live > 0) std::memcpy(dst, src, live * sizeof(CF32));
    if (n > live) std::memset(static_cast<void*>(dst + live), 0, (n - live) * sizeof(CF32));
}
