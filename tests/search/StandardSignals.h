#pragma once
// Signals of the standards that the standard search looks for, built here
// from the standards' own definitions and nothing of the search's:
//   - GSM: normal bursts (3GPP TS 45.002 5.2.3, training sequences of table
//     5.2.3) with GMSK (TS 45.004: differential encoding, Gaussian pulse of
//     BT 0.3 convolved with a one-bit rectangle, modulation index 1/2),
//     evaluated in continuous time at any sample rate;
//   - 802.11a/g: short and long training fields and QPSK data symbols (IEEE
//     802.11a 17.3.3), evaluated in continuous time;
//   - LTE uplink: one subframe of PUSCH over the whole band with its DMRS
//     (3GPP TS 36.211 5.3.3 transform precoding, 5.5.1 Zadoff-Chu base
//     sequences, 5.5.2.1 cyclic shift from n_PRS, 7.2 Gold sequence, 5.6
//     SC-FDMA baseband with the half-subcarrier shift, table 5.6-1 cyclic
//     prefixes, normal or extended), cell 0, n_DMRS 0, no hopping, evaluated
//     at 30.72 MHz.
// A recording at a lower rate is what a receiver at that rate would keep:
// the signal is passed through a sharp low-pass (Blackman-windowed sinc,
// flat to 0.48 of the new rate, stopping at its half) and sampled there.

#include "signal/CKComplex.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <map>
#include <random>
#include <vector>

namespace stdsignals {

using cd = std::complex<double>;
using Wave = std::vector<cd>;

// --------------------------------------------------------------- helpers

// Sharp band limit and resampling from fsIn to fsOut (fsOut <= fsIn): each
// output sample is the windowed-sinc interpolation of the input at its time.
inline Wave BandLimit(const Wave& x, double fsIn, double fsOut)
{
    if (std::fabs(fsIn - fsOut) < 1e-6)
        return x;
    const double cutoff = 0.49 * fsOut;
    const double transition = 0.02 * fsOut;
    const int half = static_cast<int>(std::ceil(2.75 * fsIn / transition));
    const int outCount = static_cast<int>(std::floor(static_cast<double>(x.size()) * fsOut / fsIn));
    Wave y(static_cast<size_t>(outCount));
    std::map<long long, std::vector<double>> kernels; // by the output's fractional input position
    for (int m = 0; m < outCount; ++m) {
        const double centre = m * fsIn / fsOut;
        const double whole = std::floor(centre + 1e-9);
        const double frac = centre - whole;
        const long long key = std::llround(frac * 1e9);
        auto it = kernels.find(key);
        if (it == kernels.end()) {
            std::vector<double> k(static_cast<size_t>(2 * half + 1));
            double sum = 0.0;
            for (int i = -half; i <= half; ++i) {
                const double d = (i - frac) / fsIn; // input time minus output time
                const double u = 2.0 * cutoff * d;
                const double sinc = std::fabs(u) < 1e-12 ? 1.0 : std::sin(M_PI * u) / (M_PI * u);
                const double w = (i - frac) / (half + 1.0); // -1 .. 1
                const double blackman =
                    std::fabs(w) >= 1.0 ? 0.0 : 0.42 + 0.5 * std::cos(M_PI * w) + 0.08 * std::cos(2.0 * M_PI * w);
                k[static_cast<size_t>(i + half)] = sinc * blackman;
                sum += sinc * blackman;
            }
            for (double& v : k)
                v /= sum;
            it = kernels.emplace(key, std::move(k)).first;
        }
        const std::vector<double>& k = it->second;
        const long long base = static_cast<long long>(whole);
        cd acc = 0.0;
        for (int i = -half; i <= half; ++i) {
            const long long n = base + i;
            if (n >= 0 && n < static_cast<long long>(x.size()))
                acc += k[static_cast<size_t>(i + half)] * x[static_cast<size_t>(n)];
        }
        y[static_cast<size_t>(m)] = acc;
    }
    return y;
}

// Mean |x|^2 over the samples where the signal is on.
inline double ActivePower(const Wave& x)
{
    double sum = 0.0;
    double peak = 0.0;
    for (const cd& z : x)
        peak = std::max(peak, std::norm(z));
    int count = 0;
    for (const cd& z : x) {
        if (std::norm(z) > 1e-6 * peak) {
            sum += std::norm(z);
            ++count;
        }
    }
    return count ? sum / count : 0.0;
}

// x plus complex white Gaussian noise `snrDb` below the active power (fixed
// seed), as the float samples of a recording.
inline std::vector<CKComplex> WithNoise(const Wave& x, double snrDb, unsigned seed)
{
    const double noise = ActivePower(x) * std::pow(10.0, -snrDb / 10.0);
    std::mt19937 gen(seed);
    std::normal_distribution<double> g(0.0, std::sqrt(noise / 2.0));
    std::vector<CKComplex> out(x.size());
    for (size_t i = 0; i < x.size(); ++i)
        out[i] = CKComplex(static_cast<float>(x[i].real() + g(gen)), static_cast<float>(x[i].imag() + g(gen)));
    return out;
}

// -------------------------------------------------------------------- GSM

inline constexpr double kGsmBitRate = 1625000.0 / 6.0; // 270.833 kbit/s
inline constexpr int kTscStartBit = 61;                // of a normal burst

// TS 45.002 table 5.2.3: normal burst training sequences 0..7 (each a
// 16-bit core with its last 5 bits in front and its first 5 behind).
inline const char* const kTsc[8] = {
    "00100101110000100010010111", "00101101110111100010110111", "01000011101110100100001110",
    "01000111101101000100011110", "00011010111001000001101011", "01001110101100000100111010",
    "10100111110110001010011111", "11101111000100101110111100",
};

struct GsmStream {
    std::vector<int> bits;          // every bit of every timeslot, in order
    std::vector<double> tscStarts;  // s from the stream's first bit
};

// `bursts` consecutive normal bursts of a control channel in timeslots of
// 157, 156, 156, 156, ... bits (156.25 on average): 3 tail bits 0, 57 data,
// the stealing flag (1 on control channels), 26 training (sequence burst mod
// 8), the other stealing flag, 57 data, 3 tail bits 0, the guard period
// filled with 1s.
inline GsmStream GsmBursts(int bursts, unsigned seed)
{
    std::mt19937 gen(seed);
    GsmStream s;
    for (int b = 0; b < bursts; ++b) {
        const int slotBits = b % 4 == 0 ? 157 : 156;
        const size_t first = s.bits.size();
        for (int i = 0; i < 3; ++i)
            s.bits.push_back(0);
        for (int i = 0; i < 57; ++i)
            s.bits.push_back(static_cast<int>(gen() & 1u));
        s.bits.push_back(1);
        s.tscStarts.push_back(static_cast<double>(s.bits.size()) / kGsmBitRate);
        for (int i = 0; i < 26; ++i)
            s.bits.push_back(kTsc[b % 8][i] - '0');
        s.bits.push_back(1);
        for (int i = 0; i < 57; ++i)
            s.bits.push_back(static_cast<int>(gen() & 1u));
        for (int i = 0; i < 3; ++i)
            s.bits.push_back(0);
        while (s.bits.size() < first + static_cast<size_t>(slotBits))
            s.bits.push_back(1);
    }
    return s;
}

// The GMSK signal of the bits sampled at fs from time t0 (s, from the first
// bit's start) for n samples. Bit i occupies [i T, (i + 1) T); its
// frequency pulse g is the Gaussian of BT 0.3 convolved with that rectangle,
// and the phase is pi/2 times the sum of alpha_i times g's integral.
inline Wave Gmsk(const std::vector<int>& bits, double fs, double t0, int n, double phase0)
{
    const double T = 1.0 / kGsmBitRate;
    const double sigma = std::sqrt(std::log(2.0)) / (2.0 * M_PI * 0.3) * T;
    auto Phi = [](double z) { return 0.5 * std::erfc(-z / std::sqrt(2.0)); };
    auto phi = [](double z) { return std::exp(-0.5 * z * z) / std::sqrt(2.0 * M_PI); };
    // Integral of the Gaussian's CDF up to x.
    auto Psi = [&](double x) {
        const double z = x / sigma;
        return sigma * (z * Phi(z) + phi(z));
    };
    // Integral of g from -infinity to tau (tau from the bit's centre): 0 .. 1.
    auto G = [&](double tau) { return (Psi(tau + T / 2.0) - Psi(tau - T / 2.0)) / T; };
    std::vector<double> alpha(bits.size());
    int previous = 1;
    for (size_t i = 0; i < bits.size(); ++i) {
        alpha[i] = 1.0 - 2.0 * static_cast<double>(bits[i] ^ previous);
        previous = bits[i];
    }
    std::vector<double> cumulative(bits.size() + 1, 0.0);
    for (size_t i = 0; i < bits.size(); ++i)
        cumulative[i + 1] = cumulative[i] + alpha[i];
    Wave x(static_cast<size_t>(n));
    const int reach = 4; // bits on either side where g's integral is not 0 or 1
    for (int k = 0; k < n; ++k) {
        const double t = t0 + k / fs;
        const long long centreBit = static_cast<long long>(std::floor(t / T));
        const long long count = static_cast<long long>(bits.size());
        const long long lo = std::min(count, std::max(0LL, centreBit - reach));
        const long long hi = std::min(count - 1, centreBit + reach);
        // Bits that ended long before t have turned the phase fully.
        double sum = cumulative[static_cast<size_t>(lo)];
        for (long long i = lo; i <= hi; ++i)
            sum += alpha[static_cast<size_t>(i)] * G(t - (static_cast<double>(i) + 0.5) * T);
        x[static_cast<size_t>(k)] = std::polar(1.0, phase0 + M_PI / 2.0 * sum);
    }
    return x;
}

// ------------------------------------------------------------- 802.11a/g

inline constexpr double kWlanSpacing = 312.5e3; // subcarrier spacing, Hz

// One packet: short training field (8 us), long training field (8 us) and
// `symbols` OFDM symbols of QPSK on subcarriers -26..26 without 0 (4 us
// each), evaluated at time t (s from the packet's start); 0 outside.
struct WlanPacket {
    int symbols = 0;
    std::vector<std::vector<cd>> data; // per symbol, subcarriers -26..26

    cd At(double t) const
    {
        static const int shortSigns[53] = {0, 0, 1, 0, 0, 0, -1, 0, 0, 0, 1, 0, 0, 0, -1, 0, 0, 0, -1,
                                           0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, -1, 0, 0, 0, -1, 0, 0, 0,
                                           1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0};
        static const int longValues[53] = {1,  1,  -1, -1, 1, 1,  -1, 1,  -1, 1,  1,  1,  1,  1,
                                           1,  -1, -1, 1,  1, -1, 1,  -1, 1,  1,  1,  1,  0,  1,
                                           -1, -1, 1,  1,  -1, 1, -1, 1,  -1, -1, -1, -1, -1, 1,
                                           1,  -1, -1, 1,  -1, 1, -1, 1,  1,  1,  1};
        auto tones = [](auto coefficient, double tau) {
            cd s = 0.0;
            for (int k = -26; k <= 26; ++k) {
                const cd c = coefficient(k);
                if (c != 0.0)
                    s += c * std::polar(1.0, 2.0 * M_PI * k * kWlanSpacing * tau);
            }
            return s;
        };
        if (t < 0.0)
            return 0.0;
        if (t < 8e-6) {
            const double a = std::sqrt(13.0 / 6.0);
            return tones([&](int k) { return a * cd(1.0, 1.0) * static_cast<double>(shortSigns[k + 26]); }, t);
        }
        if (t < 16e-6)
            return tones([&](int k) { return cd(longValues[k + 26], 0.0); }, t - 8e-6 - 1.6e-6);
        const int symbol = static_cast<int>(std::floor((t - 16e-6) / 4e-6));
        if (symbol >= symbols)
            return 0.0;
        const double tau = t - 16e-6 - symbol * 4e-6 - 0.8e-6;
        const std::vector<cd>& d = data[static_cast<size_t>(symbol)];
        return tones([&](int k) { return d[static_cast<size_t>(k + 26)]; }, tau);
    }
    double Duration() const { return 16e-6 + symbols * 4e-6; }
};

inline WlanPacket MakeWlanPacket(int symbols, unsigned seed)
{
    std::mt19937 gen(seed);
    WlanPacket p;
    p.symbols = symbols;
    const double r = 1.0 / std::sqrt(2.0);
    for (int s = 0; s < symbols; ++s) {
        std::vector<cd> d(53);
        for (int k = -26; k <= 26; ++k)
            if (k != 0)
                d[static_cast<size_t>(k + 26)] = cd((gen() & 1u) ? r : -r, (gen() & 1u) ? r : -r);
        p.data.push_back(d);
    }
    return p;
}

// ------------------------------------------------------------ LTE uplink

inline constexpr double kLteRate = 30.72e6; // 1 / Ts

// c(0 .. length-1) of the length-31 Gold sequence for c_init (TS 36.211 7.2).
inline std::vector<int> GoldSequence(int length, uint32_t cinit)
{
    const int nc = 1600;
    std::vector<int> x1(static_cast<size_t>(length + nc + 31), 0), x2(x1.size(), 0);
    x1[0] = 1;
    for (int i = 0; i < 31; ++i)
        x2[static_cast<size_t>(i)] = static_cast<int>((cinit >> i) & 1u);
    for (size_t n = 0; n + 31 < x1.size(); ++n) {
        x1[n + 31] = (x1[n + 3] + x1[n]) % 2;
        x2[n + 31] = (x2[n + 3] + x2[n + 2] + x2[n + 1] + x2[n]) % 2;
    }
    std::vector<int> c(static_cast<size_t>(length));
    for (int n = 0; n < length; ++n)
        c[static_cast<size_t>(n)] = (x1[static_cast<size_t>(n + nc)] + x2[static_cast<size_t>(n + nc)]) % 2;
    return c;
}

inline int LargestPrimeBelow(int m)
{
    for (int p = m - 1; p >= 2; --p) {
        bool prime = true;
        for (int d = 2; d * d <= p && prime; ++d)
            prime = p % d != 0;
        if (prime)
            return p;
    }
    return 2;
}

// The cyclic shift n_cs of slot ns: (n_DMRS1 + n_DMRS2 + n_PRS(ns)) mod 12
// with both offsets 0, cell 0 (c_init 0) and `symbols` symbols a slot (7
// with the normal cyclic prefix, 6 with the extended one).
inline int CyclicShift(int ns, int symbols = 7)
{
    const std::vector<int> c = GoldSequence(8 * symbols * (ns + 1) + 8, 0u);
    int nprs = 0;
    for (int i = 0; i < 8; ++i)
        nprs += c[static_cast<size_t>(8 * symbols * ns + i)] << i;
    return nprs % 12;
}

struct LteSubframe {
    Wave samples;                // at 30.72 MHz, the subframe alone
    std::vector<int> dmrsStarts; // sample (at 30.72 MHz) where each slot's DMRS symbol's prefix begins
    std::vector<int> shifts;     // n_cs of each slot
};

// Subframe 0 of a radio frame (slots 0 and 1), PUSCH on every resource
// block with QPSK data and the DMRS of group 0, base sequence 0 in the
// slot's reference symbol: with the normal cyclic prefix 7 symbols a slot,
// prefixes of 160 and 144 samples, the DMRS in symbol 3; with the extended
// one 6 symbols, every prefix 512 samples, the DMRS in symbol 2.
inline LteSubframe MakeLteSubframe(int resourceBlocks, unsigned seed, bool extendedCp = false)
{
    const int symbols = extendedCp ? 6 : 7;
    const int dmrsSymbol = extendedCp ? 2 : 3;
    const int M = 12 * resourceBlocks;
    const int nzc = LargestPrimeBelow(M);
    const double qbar = nzc * 1.0 / 31.0; // u = 0
    const int q = static_cast<int>(std::floor(qbar + 0.5)); // v = 0
    std::vector<cd> base(static_cast<size_t>(M));
    for (int n = 0; n < M; ++n) {
        const int m = n % nzc;
        base[static_cast<size_t>(n)] = std::polar(1.0, -M_PI * q * m * (m + 1.0) / nzc);
    }
    std::mt19937 gen(seed);
    const double r = 1.0 / std::sqrt(2.0);
    LteSubframe sf;
    for (int ns = 0; ns < 2; ++ns) {
        const int shift = CyclicShift(ns, symbols);
        sf.shifts.push_back(shift);
        const double alpha = 2.0 * M_PI * shift / 12.0;
        for (int l = 0; l < symbols; ++l) {
            std::vector<cd> a(static_cast<size_t>(M));
            if (l == dmrsSymbol) {
                sf.dmrsStarts.push_back(static_cast<int>(sf.samples.size()));
                for (int n = 0; n < M; ++n)
                    a[static_cast<size_t>(n)] = std::polar(1.0, alpha * n) * base[static_cast<size_t>(n)];
            } else {
                std::vector<cd> x(static_cast<size_t>(M));
                for (cd& v : x)
                    v = cd((gen() & 1u) ? r : -r, (gen() & 1u) ? r : -r);
                for (int k = 0; k < M; ++k) {
                    cd s = 0.0;
                    for (int i = 0; i < M; ++i)
                        s += x[static_cast<size_t>(i)] * std::polar(1.0, -2.0 * M_PI * i * k / M);
                    a[static_cast<size_t>(k)] = s / std::sqrt(static_cast<double>(M));
                }
            }
            const int cp = extendedCp ? 512 : l == 0 ? 160 : 144;
            // s(t) = sum_k a_k exp(j 2 pi (k + 1/2) df (t - cp Ts)), k = -M/2 .. M/2 - 1.
            const double df = 15000.0;
            for (int n = 0; n < cp + 2048; ++n) {
                const double t = (n - cp) / kLteRate;
                // Horner in z = e^(j 2 pi df t), then the lowest frequency.
                const cd z = std::polar(1.0, 2.0 * M_PI * df * t);
                cd s = 0.0;
                for (int k = M - 1; k >= 0; --k)
                    s = s * z + a[static_cast<size_t>(k)];
                s *= std::polar(1.0, 2.0 * M_PI * (-M / 2 + 0.5) * df * t);
                sf.samples.push_back(s);
            }
        }
    }
    return sf;
}

} // namespace stdsignals
