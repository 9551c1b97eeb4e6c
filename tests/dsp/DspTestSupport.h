#pragma once
// Helpers of the signal-processing tests: a progress sink that records; the
// vector-library levels to run at; catching the heap errors and checking code,
// text and call stack; the blocks every entry point refuses; test signals; the
// chirp-Z sums evaluated directly in double precision as the oracle.

#include "dsp/CKProgressSink.h"
#include "framework/CKError.h"
#include "signal/CKComplex.h"
#include "vector/vlCore.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <functional>
#include <initializer_list>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace dsptest {

// Records what a computation reports; `onProgress` runs after each position.
class FakeSink : public CKProgressSink {
public:
    struct Event {
        char kind; // 'R' range, 'P' position, 'Z' reset
        int value;
    };
    std::vector<Event> events;
    std::function<void(int)> onProgress;

    void SetProgressRange(int maximum) override { events.push_back({'R', maximum}); }
    void SetProgress(int position) override
    {
        events.push_back({'P', position});
        if (onProgress)
            onProgress(position);
    }
    void ResetProgress() override { events.push_back({'Z', 0}); }
};

// Every vector-library level this processor runs, generic first.
inline std::vector<int> HostLevels()
{
    vlCpuVariant host = VL_CPU_GENERIC;
    vlSelectCpuVariantFrom(vlHostCpuidSource(), &host);
    std::vector<int> levels;
    for (int level = VL_CPU_GENERIC; level <= host; ++level)
        levels.push_back(level);
    return levels;
}

// Runs the vector library at one level for the scope's lifetime.
class LevelScope {
public:
    explicit LevelScope(int level) : saved_(vlActiveCpuVariant) { vlActiveCpuVariant = level; }
    ~LevelScope() { vlActiveCpuVariant = saved_; }
    LevelScope(const LevelScope&) = delete;
    LevelScope& operator=(const LevelScope&) = delete;

private:
    int saved_;
};

// The error the call raised (owned), or null when it raised none.
inline std::unique_ptr<CKError> Caught(const std::function<void()>& call)
{
    try {
        call();
    } catch (CKError* e) {
        return std::unique_ptr<CKError>(e);
    }
    return nullptr;
}

// The call stack text the given names make, innermost first.
inline std::string Trail(std::initializer_list<const char*> names)
{
    std::string s;
    for (const char* n : names) {
        s += n;
        s += '\n';
    }
    return s;
}

// The call raises an error with this code, this text and exactly this call
// stack (an empty trail is not compared).
inline ::testing::AssertionResult Raises(const std::function<void()>& call, int code,
                                         const std::string& text, const std::string& trail)
{
    std::unique_ptr<CKError> e = Caught(call);
    if (!e)
        return ::testing::AssertionFailure() << "no error raised, wanted \"" << text << "\"";
    const std::string got = e->GetMessage() ? e->GetMessage() : "(null)";
    const std::string stack = e->GetCallStack() ? e->GetCallStack() : "";
    if (e->code != code)
        return ::testing::AssertionFailure() << "code " << e->code << ", wanted " << code
                                             << " (\"" << got << "\")";
    if (got != text)
        return ::testing::AssertionFailure() << "message \"" << got << "\", wanted \"" << text
                                             << "\"";
    if (!trail.empty() && stack != trail)
        return ::testing::AssertionFailure() << "call stack \"" << stack << "\", wanted \""
                                             << trail << "\"";
    return ::testing::AssertionSuccess();
}

// The blocks that every block-processing entry point refuses, with their
// messages, built around a valid block of n samples at the given rate.
struct BadBlock {
    const CKComplex* data;
    int n;
    double rate;
    const char* text;
};

inline std::vector<BadBlock> BadBlocks(const CKComplex* good, int n, double rate)
{
    return {
        {nullptr, n, rate, "Null pointer to input data."},
        {good, 0, rate, "Invalid number of input points."},
        {good, -5, rate, "Invalid number of input points."},
        {good, n, 0.0, "Invalid input sample rate."},
        {good, n, -1.0, "Invalid input sample rate."},
        {good, n, NAN, "Invalid input sample rate."},
    };
}

using cd = std::complex<double>;

inline cd ToCd(const CKComplex& z)
{
    return {z.re, z.im};
}

// Uniform complex noise in the unit square, reproducible.
inline std::vector<CKComplex> Noise(int n, unsigned seed)
{
    std::mt19937 gen(seed);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    std::vector<CKComplex> x(static_cast<size_t>(n));
    for (auto& z : x) {
        z.re = u(gen);
        z.im = u(gen);
    }
    return x;
}

// amplitude * exp(j 2 pi f n / fs), n = 0..count-1.
inline std::vector<CKComplex> Tone(int count, double f, double fs, double amplitude = 1.0,
                                   double phase = 0.0)
{
    std::vector<CKComplex> x(static_cast<size_t>(count));
    for (int n = 0; n < count; ++n) {
        const double a = 2.0 * M_PI * f * n / fs + phase;
        x[static_cast<size_t>(n)] = CKComplex(static_cast<float>(amplitude * std::cos(a)),
                                              static_cast<float>(amplitude * std::sin(a)));
    }
    return x;
}

// X[k] = (1/N) sum_n x[n] exp(-j 2 pi (f0 + k df)(t0 + n dt)).
inline std::vector<cd> DirectTimeToFreq(const std::vector<CKComplex>& x, double t0, double dt,
                                        int m, double f0, double df)
{
    const int n = static_cast<int>(x.size());
    std::vector<cd> out(static_cast<size_t>(m));
    for (int k = 0; k < m; ++k) {
        const double f = f0 + k * df;
        cd sum = 0.0;
        for (int i = 0; i < n; ++i)
            sum += ToCd(x[static_cast<size_t>(i)]) * std::polar(1.0, -2.0 * M_PI * f * (t0 + i * dt));
        out[static_cast<size_t>(k)] = sum / static_cast<double>(n);
    }
    return out;
}

// x[n] = sum_k X[k] exp(+j 2 pi (f0 + k df)(t0 + n dt)).
inline std::vector<cd> DirectFreqToTime(const std::vector<CKComplex>& X, double f0, double df,
                                        int n, double t0, double dt)
{
    const int m = static_cast<int>(X.size());
    std::vector<cd> out(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        const double t = t0 + i * dt;
        cd sum = 0.0;
        for (int k = 0; k < m; ++k)
            sum += ToCd(X[static_cast<size_t>(k)]) * std::polar(1.0, 2.0 * M_PI * (f0 + k * df) * t);
        out[static_cast<size_t>(i)] = sum;
    }
    return out;
}

inline double SumAbs(const std::vector<CKComplex>& x)
{
    double s = 0.0;
    for (const auto& z : x)
        s += std::abs(ToCd(z));
    return s;
}

// The largest |got[i] - want[i]|, with its index.
inline double MaxError(const CKComplex* got, const std::vector<cd>& want, int* where = nullptr)
{
    double worst = 0.0;
    for (size_t i = 0; i < want.size(); ++i) {
        const double e = std::abs(ToCd(got[i]) - want[i]);
        if (e > worst || std::isnan(e)) {
            worst = std::isnan(e) ? INFINITY : e;
            if (where)
                *where = static_cast<int>(i);
        }
    }
    return worst;
}

} // namespace dsptest
