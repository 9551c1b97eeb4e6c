#pragma once
// The FFTW peer of the correlation benchmarks: overlap-save with FFTW in the
// vector library's correlation shape, dst[j] = sum_k conj(ref[k]) sig[k + j],
// block size N = the power of two >= 4 * ref. Plans are made once outside the
// timing (FFTW_MEASURE, or FFTW_ESTIMATE above 2^20 points, where measuring
// would take minutes), as a caller of FFTW would keep them; the reference
// spectrum is computed inside Run, as the library does on every call.

#include <fftw3.h>

#include <cstring>

#include "vector/vlTypes.h"

// Overlap-save with FFTW: dst[j] = sum_k conj(ref[k]) * sig[k + j].
class FftwOverlapSave {
public:
    explicit FftwOverlapSave(int refLen) : refLen_(refLen) {
        n_ = 1;
        while (n_ < 4 * refLen) n_ *= 2;
        h_ = fftwf_alloc_complex(static_cast<size_t>(n_));
        x_ = fftwf_alloc_complex(static_cast<size_t>(n_));
        const unsigned flags = n_ > (1 << 20) ? FFTW_ESTIMATE : FFTW_MEASURE;
        forwardH_ = fftwf_plan_dft_1d(n_, h_, h_, FFTW_FORWARD, flags);
        forward_ = fftwf_plan_dft_1d(n_, x_, x_, FFTW_FORWARD, flags);
        inverse_ = fftwf_plan_dft_1d(n_, x_, x_, FFTW_BACKWARD, flags);
    }
    ~FftwOverlapSave() {
        fftwf_destroy_plan(forwardH_);
        fftwf_destroy_plan(forward_);
        fftwf_destroy_plan(inverse_);
        fftwf_free(h_);
        fftwf_free(x_);
    }
    FftwOverlapSave(const FftwOverlapSave&) = delete;
    FftwOverlapSave& operator=(const FftwOverlapSave&) = delete;

    void Run(const CF32* ref, const CF32* sig, int sigLen, CF32* dst, int lags) {
        const int m = refLen_ - 1, s = n_ - m;
        float* h = reinterpret_cast<float*>(h_);
        std::memset(h, 0, sizeof(fftwf_complex) * static_cast<size_t>(n_));
        std::memcpy(h, ref, sizeof(CF32) * static_cast<size_t>(refLen_));
        fftwf_execute(forwardH_);
        // conj(H) / N: the inverse transform is unscaled.
        const float scale = 1.0f / static_cast<float>(n_);
        for (int i = 0; i < n_; ++i) {
            h[2 * i] *= scale;
            h[2 * i + 1] *= -scale;
        }
        float* x = reinterpret_cast<float*>(x_);
        // Block b yields lags b*s .. b*s + s - 1 from sig[b*s .. b*s + n - 1].
        for (int start = 0; start < lags; start += s) {
            const int avail = sigLen - start < n_ ? sigLen - start : n_;
            std::memcpy(x, sig + start, sizeof(CF32) * static_cast<size_t>(avail));
            if (avail < n_) std::memset(x + 2 * avail, 0, sizeof(fftwf_complex) * static_cast<size_t>(n_ - avail));
            fftwf_execute(forward_);
            for (int i = 0; i < n_; ++i) {
                const float ar = x[2 * i], ai = x[2 * i + 1], br = h[2 * i], bi = h[2 * i + 1];
                x[2 * i] = ar * br - ai * bi;
                x[2 * i + 1] = ar * bi + ai * br;
            }
            fftwf_execute(inverse_);
            // Circular indices t <= s - 1 with t + k <= n - 1 are free of wrap-around.
            const int count = lags - start < s ? lags - start : s;
            std::memcpy(dst + start, x, sizeof(CF32) * static_cast<size_t>(count));
        }
        (void)m;
    }

private:
    int refLen_, n_;
    fftwf_complex* h_;
    fftwf_complex* x_;
    fftwf_plan forwardH_, forward_, inverse_;
};
