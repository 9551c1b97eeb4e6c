// Writes the demo recording, a kiq pair "<stem>_I.kiq" and "<stem>_Q.kiq":
// one second at 13/6 MHz (eight samples a GSM symbol) around 900 MHz, with
// something for every display and search to show:
//   - two steady tones, -450 kHz (strong) and +450 kHz (weak);
//   - a chirp sweeping -1000 kHz to -700 kHz, ten sweeps a second;
//   - a pulse train at +750 kHz: 20 us pulses every millisecond;
//   - GSM normal bursts (GMSK, training sequence 0) on the centre frequency,
//     one every 4.615 ms TDMA frame, in time slot 0;
//   - a little Gaussian noise under it all.
// The signals are made here from their textbook definitions (the GMSK of
// 3GPP TS 45.004, the training sequences of TS 45.002), not with the
// program's own reference makers, so the searches find what was planted
// independently of how they look for it. The GSM band (the centre +-200 kHz)
// is kept clear of the other signals, so the bursts correlate well above
// the standard search's default 90 % there. Fixed seeds: the files are the same
// on every build.
//
// Usage: lv_make_demo_recording <stem>   (-h or --help: the usage only). Any
// other argument that begins with '-', or none, or more than one, is refused
// with the usage line, and nothing is written.
#include "framework/CKError.h"
#include "recording/CKKIQFile.h"

#include <cmath>
#include <cstdio>
#include <exception>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr double kRate = 13e6 / 6.0;
constexpr double kSeconds = 1.0;
constexpr double kCentre = 900e6;
constexpr double kSymbol = 6.0 / 1625000.0; // GSM symbol period, s
constexpr double kFrame = 120e-3 / 26.0;    // GSM TDMA frame, s
constexpr int kBurstSymbols = 148;

// Training sequence 0 of a GSM normal burst (TS 45.002, table 5.2.3a).
constexpr const char* kTsc0 = "00100101110000100010010111";

// The integral of the GMSK frequency pulse (BT 0.3) in symbol periods: the
// unit rectangle convolved with the Gaussian, integrated; it rises from 0
// to 1 around t = 0.
double PhasePulse(double t)
{
    const double s = std::sqrt(std::log(2.0)) / (2.0 * M_PI * 0.3);
    auto big = [s](double x) {
        const double z = x / s;
        return x * (1.0 - 0.5 * std::erfc(z / std::sqrt(2.0))) + s * std::exp(-0.5 * z * z) / std::sqrt(2.0 * M_PI);
    };
    return big(t + 0.5) - big(t - 0.5);
}

// The phase of one normal burst of the symbols `bits`, at `t` symbol periods
// from the middle of its first bit period.
double BurstPhase(const std::vector<int>& a, double t)
{
    double phase = 0.0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const double u = t - static_cast<double>(i);
        // Each symbol's pulse has reached 1 five periods on and is still 0
        // five before.
        if (u > 5.0)
            phase += a[i] * M_PI / 2.0;
        else if (u > -5.0)
            phase += a[i] * M_PI / 2.0 * PhasePulse(u);
    }
    return phase;
}

// The differentially encoded symbols (+1 or -1) of a normal burst: tail bits,
// 58 data bits, the training sequence, 58 data bits, tail bits.
std::vector<int> BurstSymbols(std::mt19937& random)
{
    std::vector<int> bits(3, 0);
    std::bernoulli_distribution coin(0.5);
    for (int i = 0; i < 58; ++i)
        bits.push_back(coin(random));
    for (const char* c = kTsc0; *c; ++c)
        bits.push_back(*c - '0');
    for (int i = 0; i < 58; ++i)
        bits.push_back(coin(random));
    bits.insert(bits.end(), 3, 0);
    std::vector<int> a;
    int previous = 1;
    for (int d : bits) {
        a.push_back(1 - 2 * (d ^ previous));
        previous = d;
    }
    return a;
}

void PrintUsage(std::FILE* to, const char* program)
{
    std::fprintf(to,
                 "usage: %s <stem>\n"
                 "Writes the demo recording, the kiq pair <stem>_I.kiq and <stem>_Q.kiq.\n",
                 program);
}

} // namespace

int main(int argc, char** argv)
{
    const char* program = argc > 0 && argv[0] ? argv[0] : "lv_make_demo_recording";
    const std::string first = argc > 1 && argv[1] ? argv[1] : "";
    if (argc == 2 && (first == "-h" || first == "--help")) {
        PrintUsage(stdout, program);
        return 0;
    }
    // An option it does not know would otherwise become the stem of two
    // files; a stem that begins with '-' can be given as "./-stem".
    if (argc != 2 || first.empty() || first[0] == '-') {
        if (argc == 2 && !first.empty() && first[0] == '-')
            std::fprintf(stderr, "%s: unknown option %s\n", program, first.c_str());
        PrintUsage(stderr, program);
        return 2;
    }
    const std::string stem = first;
    const int n = static_cast<int>(kRate * kSeconds);
    std::vector<float> re(n), im(n);
    std::mt19937 random(40);
    std::normal_distribution<double> noise(0.0, 0.002);

    double chirpPhase = 0.0;
    for (int k = 0; k < n; ++k) {
        const double t = k / kRate;
        double i = 0.0, q = 0.0;
        auto add = [&](double amplitude, double phase) {
            i += amplitude * std::cos(phase);
            q += amplitude * std::sin(phase);
        };
        add(0.10, 2 * M_PI * -450e3 * t);
        add(0.02, 2 * M_PI * 450e3 * t);
        // The chirp: its instantaneous frequency integrated sample by sample.
        const double sweep = std::fmod(t, 0.1) / 0.1;
        chirpPhase += 2 * M_PI * (-1000e3 + 300e3 * sweep) / kRate;
        add(0.05, chirpPhase);
        if (std::fmod(t, 1e-3) < 20e-6)
            add(0.20, 2 * M_PI * 750e3 * t);
        re[k] = static_cast<float>(i + noise(random));
        im[k] = static_cast<float>(q + noise(random));
    }
    // The bursts, one a frame, each with its own data bits.
    for (double start = 0.5e-3; start + kBurstSymbols * kSymbol < kSeconds; start += kFrame) {
        const std::vector<int> a = BurstSymbols(random);
        const int first = static_cast<int>(std::ceil(start * kRate));
        const int last = static_cast<int>((start + kBurstSymbols * kSymbol) * kRate);
        for (int k = first; k < last && k < n; ++k) {
            // Symbol i is centred half a period after its bit period starts.
            const double phase = BurstPhase(a, (k / kRate - start) / kSymbol - 0.5);
            re[k] += static_cast<float>(0.2 * std::cos(phase));
            im[k] += static_cast<float>(0.2 * std::sin(phase));
        }
    }

    try {
        for (bool iChannel : {true, false}) {
            CKKIQFile kiq;
            kiq.Set(n, iChannel ? re.data() : im.data(), kRate, 0.0);
            kiq.isIFile = iChannel ? 1 : 0;
            kiq.centerFreq = kCentre;
            const std::string name = stem + (iChannel ? "_I.kiq" : "_Q.kiq");
            kiq.WriteToFile(name.c_str());
        }
    } catch (CKError* e) {
        std::fprintf(stderr, "%s: %s\n", argv[0], e->GetMessage() ? e->GetMessage() : "error");
        delete e;
        return 1;
    }
    return 0;
}
