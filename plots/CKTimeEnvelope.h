#pragma once
// What a time overview keeps of every read it is given, so that it can draw
// all of them again at any size and in any view: the time axis cut into
// kBins bins, and for each bin that samples fell in, per quantity (magnitude,
// phase, unwrapped phase, real and imaginary part) the first, the smallest,
// the largest and the last value, and for the constellation the samples
// with the smallest and largest real and imaginary parts. A line through
// first, smallest, largest and last of each bin covers, at any width up to
// a pixel per bin, the pixels that a line through every sample covers. The
// memory is the same whatever the length of the recording.
//
// The first read after a clear lays the bins over the span it is given (the
// overview's time axis), or over itself when that span is unusable; a read
// that falls outside the bins doubles their width until it fits, merging
// neighbours, so the bins always cover what was read at no less than half
// their count.
//
// Reads that follow one another without a gap join into one line (the
// unwrapped phase too goes on where the last read ended); a read after a gap
// starts a line of its own, and the time between stays empty.
//
// One thread (the overview's owner) uses it; no locks.

#include <cstdint>
#include <vector>

class CKCArrayTD;

class CKTimeEnvelope {
public:
    // Enough for a pixel per bin on any screen, half of them after the
    // widest widening.
    static constexpr int kBins = 8192;
    // The most points a bin adds to a trace (TimeTrace: 4, IQTrace: 6).
    static constexpr int kMaxPointsPerBin = 6;

    // What a time trace shows.
    enum class Value {
        MagnitudeDbm, // 20 log10(|z| + 10^(-10.5)) + 10, as CKArrayMath::LogMagdBm with a -200 floor
        MagnitudeDb,  // 20 log10(|z| + 10^(-10)), as CKArrayMath::LogMagdB20 with a -200 floor
        Phase,        // degrees, -180..180
        UnwrappedPhase,
        Real,
        Imaginary,
    };

    CKTimeEnvelope() = default;
    ~CKTimeEnvelope();
    CKTimeEnvelope(const CKTimeEnvelope&) = delete;
    CKTimeEnvelope& operator=(const CKTimeEnvelope&) = delete;

    // Forgets every read (the bins stay allocated).
    void Clear();
    bool Empty() const { return !any_; }

    // Takes in a read. When nothing is kept, the bins are laid over
    // [spanMin, spanMax] (seconds) if that is a finite, non-empty span,
    // else over the read. A read without samples, with a sample rate that is
    // not a positive number or a start time that is not finite is passed
    // over. A failed allocation (the first read) raises code 1.
    void Add(const CKCArrayTD& read, double spanMin, double spanMax);

    // The trace of `value` over the bins that meet [from, to], as points
    // (time in seconds, value) written to x and y (room for kBins *
    // kMaxPointsPerBin each), four a bin (its first value at its start, its
    // lowest and highest in its middle, its last at its end), with the
    // indexes at which a new line begins (besides 0) in `starts`. Returns
    // the number of points; every value gives the same times.
    int TimeTrace(Value value, double from, double to, double* x, float* y, std::vector<int>& starts) const;
    // The constellation: points (real, imaginary) of every bin in time
    // order, with the line starts as above.
    int IQTrace(float* x, float* y, std::vector<int>& starts) const;

    // Where the bins lie now: the first one's start and their width, seconds.
    double BinStart() const { return t0_; }
    double BinWidth() const { return dt_; }

private:
    enum Quantity { kMag, kPhase, kUnwrapped, kRe, kIm, kQuantities };
    struct Bin {
        float first[kQuantities];
        float lo[kQuantities];
        float hi[kQuantities];
        float last[kQuantities];
        float imAtLoRe, imAtHiRe, reAtLoIm, reAtHiIm;
        uint8_t filled;
        uint8_t joined; // its first sample follows the last one of the filled bin before it
    };
    // Samples are worked on in pieces of this many, so a read of any length
    // needs work arrays of this size only.
    static constexpr int kPiece = 16384;

    void Allocate();
    // Makes the bins cover [lo, hi]; false when no widening gets there.
    bool Widen(double lo, double hi);
    // Doubles the bin width: the bins merge pairwise into the lower half
    // (toLeft false) or into the upper half, the span growing to the left.
    void Double(bool toLeft);
    static void Merge(const Bin& a, const Bin& b, Bin& into);
    // The bin of the sample `offset` seconds after the read's start; -1 or
    // kBins outside.
    int BinOf(double start, double offset) const;
    void Fold(int bin, int from, int to, bool joined);

    Bin* bins_ = nullptr;
    bool any_ = false;
    double t0_ = 0.0;
    double dt_ = 1.0;
    // Where the last read ended (the time its next sample would have), its
    // rate, and its last wrapped phase with the offset that unwrapped it.
    double nextTime_ = 0.0;
    double lastRate_ = 0.0;
    float unwrapPrev_ = 0.0f;
    double unwrapOffset_ = 0.0;
    // The values of one piece, per quantity (kPiece each, kept).
    float* work_[kQuantities] = {};
};
