#pragma once
// Sliding correlation of a short reference over a longer signal: for every
// lag the complex value, its magnitude, the lag of the largest magnitude and,
// on request, the local maxima above a threshold.
//
// With r the shorter input (R samples) and x the longer (X samples):
//   c[m] = sum_{k=0..R-1} conj(r[k]) x[k + m],   m = 0..numLags-1,
// unnormalised; lag m places the reference at sample m of the longer input.
// Of two inputs of equal length the first counts as the longer one.
//
// References of 32 to 255 samples slid over at least 32 lags a sample are
// correlated by overlap-save through the FFT (the vector library would sum
// them directly, ten to a hundred times slower), and so are longer ones
// wherever the vector library would take transforms; the values then differ
// from the sums by the transform's float rounding.
//
// The searches normalise the result to a confidence between 0 and 1 with the
// energies of the two signals (ComputeEnergy, ApplyNormalization) and report
// the local maxima above their limit.
//
// Errors are heap CKErrors, code 0 with the texts below (code 1 for a failed
// allocation), each method naming itself on the call stack.

#include "dsp/CKBlockFFT.h"
#include "dsp/CKFFT.h"
#include "signal/CKComplex.h"
#include "signal/CKSignalBuffer.h"

#include <vector>

// A growable list of (lag, value) pairs in insertion order.
class CKIntCpxList {
public:
    int count = 0;
    int* ints = nullptr;          // owned, count
    CKComplex* values = nullptr;  // owned, count

    CKIntCpxList() = default;
    ~CKIntCpxList();
    CKIntCpxList(const CKIntCpxList&) = delete;
    CKIntCpxList& operator=(const CKIntCpxList&) = delete;

    // Appends a pair; a failed call leaves the list as it was.
    void Add(int value, CKComplex c);
    // Copies out pair index (null outputs are skipped). "Invalid index."
    // outside 0..count-1.
    void GetIntCpx(int index, int* value, CKComplex* c) const;
    void Clear();

private:
    int capacity_ = 0;
};

class CKCorrelateBank;

class CKCorrelate {
public:
    int state = 1;                    // 1 after construction and every Compute
    int numLags = 0;
    int peakIndex = 0;                // first lag of the largest magnitude
    int refLen = 0;                   // R; also the spacing of local maxima
    CKComplex peakValue;              // coefficients[peakIndex]
    CKIntCpxList* maxima = nullptr;   // owned, from FindLocalMaxs
    float* magnitudes = nullptr;      // owned, numLags: |c[m]|
    CKComplex* coefficients = nullptr; // owned, numLags: c[m]

    // Creates the empty list of maxima ("Error allocating memory.", code 1).
    CKCorrelate();
    ~CKCorrelate();
    CKCorrelate(const CKCorrelate&) = delete;
    CKCorrelate& operator=(const CKCorrelate&) = delete;

    // Lags 0..lags-1. "Null pointer to input array.", "Invalid number of
    // input points for an array." (a count below 1), "Invalid number of
    // correlation points to compute." (lags outside 1..X-R+1), "Error
    // computing correlation.", "Error in vector math library routine.". A
    // failure leaves no lags. The arrays stay for the next call and are
    // replaced only when it needs more lags.
    void Compute(int firstCount, const CKComplex* first, const CKComplex* second, int secondCount,
                 int lags);
    // Every lag at which the shorter input lies wholly inside the longer.
    void Compute(int firstCount, const CKComplex* first, const CKComplex* second, int secondCount);

    CKComplex GetPeakValue() const { return peakValue; }

    // Whether two matches of a reference `span` long, `apart` from each
    // other, are views of one occurrence (one an echo or a flank of the
    // other): the reference placed at the one and at the other would share
    // samples of the signal by more than `rounding`, the most by which the
    // sample grids the two were found on can have brought them closer. A
    // view correlates with the reference only where the two overlap, while
    // copies back to back, each starting where the one before ends, share
    // none and are two occurrences. The three in one unit (lags, seconds).
    static bool OneOccurrence(double apart, double span, double rounding) { return apart < span - rounding; }
    // The rounding of two matches of one correlation: each lies at the lag
    // nearest its peak, so their distance is off by less than a lag.
    static constexpr double kLagRounding = 1.0;

    // Refills `maxima`, in lag order, with the matches at or above the
    // threshold: a match is a lag whose magnitude is the first largest within
    // half a reference on either side and is no view of the occurrence of a
    // larger match (matches are taken from the largest down), by
    // OneOccurrence with `rounding` lags. With kLagRounding, copies of the
    // reference back to back are each a match wherever their peaks fall
    // between the lags; with none, two matches closer than a reference are
    // one. Every lag is examined, and a lag's standing does not depend on
    // the threshold, so a lower threshold reports every match a higher one
    // does. The last lag is never reported. "Invalid value for local max
    // minimum spacing." for refLen < 1.
    void FindLocalMaxs(float threshold, double rounding = 0.0);
    // The matches, values and all, that ScaleCoefficients(s) followed by
    // FindLocalMaxs(threshold) would leave in `maxima`, found without
    // scaling anything: coefficients, magnitudes and peakValue keep their
    // values. A search that wants only the matches of a normalised
    // correlation so spares two passes over every lag. After a correlation
    // through the transforms it looks only into the blocks whose largest
    // magnitude passes; the magnitudes must therefore be those that Compute
    // (or the methods here) left, not changed from outside. Errors as
    // FindLocalMaxs.
    void FindScaledLocalMaxs(float s, float threshold);
    // Writes the magnitudes that a correlation of a bank deferring them (see
    // CKCorrelateBank::SetDeferredMagnitudes) left unwritten, so that
    // `magnitudes` holds every lag's; nothing to do otherwise. The methods
    // here that read the magnitudes write what they need themselves.
    void FillMagnitudes();
    // The peak value that ScaleCoefficients(s) would leave.
    CKComplex GetScaledPeakValue(float s) const { return CKComplex(peakValue.re * s, peakValue.im * s); }

    // peakValue, coefficients and magnitudes times s.
    void ScaleCoefficients(float s);
    // peakValue, coefficients and magnitudes divided by s (each value times
    // 1/s, formed in double). s = 0 gives zeros everywhere, as the complex
    // division by zero does, rather than infinite magnitudes that would pass
    // any threshold.
    void ApplyNormalization(float s);
    // coefficients[m] and magnitudes[m] times norm[m], then the peak is found
    // again. "Invalid normalization array." for a null norm or count <
    // numLags.
    void ApplyNormalization(const float* norm, int count);

    // sum |x[k]|^2 (the zero-lag auto-correlation, real part). "Null pointer
    // to the input array.", "Invalid number of input points.", "Error
    // computing auto correlation.". No name on the call stack.
    static float ComputeEnergy(const CKComplex* x, int n);

private:
    friend class CKCorrelateBank;

    void ReleaseArrays();
    void FindPeak();
    // FindLocalMaxs over the magnitudes and coefficients as scaled by s
    // (scaled: whether to scale at all).
    void LocalMaxs(bool scaled, float s, float threshold, double rounding);
    // Room for `lags` lags of an R-sample reference, the peak cleared.
    void StartLags(int lags, int R);

    // References of kOverlapSaveMinRef to kOverlapSaveMaxRef - 1 samples
    // with at least 32 lags a sample, and longer ones wherever the vector
    // library would take transforms, are correlated by overlap-save here
    // (values within the FFT's float rounding of the sums); the others by
    // the vector library's direct sums.
    static constexpr int kOverlapSaveMinRef = 32;
    static constexpr int kOverlapSaveMaxRef = 256;
    static constexpr long long kOverlapSaveMinLagsPerSample = 32;
    static bool UseOverlapSave(int R, int X, int lags);
    // log2 of the block transform's length for R samples and `lags` lags.
    static int OverlapSaveOrder(int R, int lags);
    // Coefficients, magnitudes and peak of lags 0..lags-1.
    void OverlapSave(const CKComplex* r, int R, const CKComplex* x, int lags);
    // The steps of an overlap-save pass over N-point blocks, which the bank
    // shares among its references. h = conj(FFT(r zero-filled to N)) / N.
    static void ReferenceSpectrum(CKBlockFFT& fft, const CKComplex* r, int R, int N, CKComplex* h);
    // w = FFT of the N samples of x from `start`, zero-filled past the
    // `available` samples.
    static void BlockSpectrum(CKBlockFFT& fft, const CKComplex* x, int start, long long available, int N,
                              CKComplex* w);
    // The inverse of one block's product (used as work space) gives `count`
    // lags from `start`: their coefficients, magnitudes and the peak so far
    // (`largest`, taken afresh at start 0).
    void TakeBlock(CKBlockFFT& fft, CKComplex* product, int start, int count, int N, float& largest);
    // Room for the largest magnitude of each block of `step` lags; `defer`:
    // TakeBlock may leave a block's magnitudes unwritten (see pieceUnwritten_).
    void KeepBlockLargest(int step, int lags, bool defer);
    // Writes the unwritten magnitudes of the pieces that hold lags
    // first..last.
    void FillLags(int first, int last);

    int lagCapacity_ = 0;  // lags the arrays hold room for
    CKBlockFFT blockFft_;  // keeps its plan between calls
    CKComplex* refSpectrum_ = nullptr; // conj(FFT(reference)) / N
    CKComplex* blockWork_ = nullptr;   // one block
    // FindLocalMaxs' work: the sliding window and the candidates.
    cksignal::ReusedBuffer<int> windowLags_;
    cksignal::ReusedBuffer<int> candidateLags_;
    cksignal::ReusedBuffer<int> candidateOrder_;
    cksignal::ReusedBuffer<int> candidateTaken_;
    // The largest magnitude of each overlap-save block (blockLags_ lags, the
    // last perhaps fewer; +inf where it is not known), kept while the
    // magnitudes are those the last Compute left (blockLags_ 0: none kept).
    // FindScaledLocalMaxs skips the blocks that no lag of can pass.
    cksignal::ReusedBuffer<float> blockLargest_;
    int blockLags_ = 0;
    // Most blocks of a search hold no lag that can pass its limit, and their
    // magnitudes are never read: where the bank defers them, a block whose
    // largest magnitudes are known exactly without them (every sum of
    // squares normal and finite, so each magnitude is the sum's rounded
    // root) keeps only the largest of each piece of kPieceLags lags from the
    // block's start, and the piece that holds a new peak. The others are
    // written when something reads them, piece by piece (a match found in
    // one piece is compared with the lags within half a reference): one
    // entry per piece here, piecesPerBlock_ a block, non-zero while
    // unwritten, unwrittenPieces_ of them. Valid while blockLags_ > 0.
    static constexpr int kPieceLags = 64;
    // With them, each piece's largest magnitude (+inf in blocks whose
    // magnitudes were written at once, which are scanned whole).
    cksignal::ReusedBuffer<float> pieceLargest_;
    cksignal::ReusedBuffer<unsigned char> pieceUnwritten_;
    int piecesPerBlock_ = 0;
    int unwrittenPieces_ = 0;
    bool deferring_ = false;
};

// Several references of one length correlated with one block at a time: for
// each reference the same lags, magnitudes and peak, bit for bit, as
// CKCorrelate::Compute gives for that reference and block, but where that
// goes through overlap-save, each block transform serves every reference and
// each reference is transformed once per transform length and kept until the
// references are set again. A search that correlates every block with a set
// of training sequences so transforms each block once instead of once per
// sequence.
//
// The bank keeps pointers to the references, not copies: they stay as they
// are, where they are, until SetReferences or Clear is called again.
//
// Errors are heap CKErrors with the texts of CKCorrelate::Compute, and
// "CKCorrelateBank::<method>" on the call stack. A failure of the shared
// transforms leaves no lags in any of the correlators; where each reference
// goes its own way, the correlator that failed has none and those before it
// keep theirs.
class CKCorrelateBank {
public:
    CKCorrelateBank() = default;
    ~CKCorrelateBank();
    CKCorrelateBank(const CKCorrelateBank&) = delete;
    CKCorrelateBank& operator=(const CKCorrelateBank&) = delete;

    // `count` references of `length` samples each. "Null pointer to input
    // array." for a null list or reference, "Invalid number of input points
    // for an array." for a count or length below 1.
    void SetReferences(int count, const CKComplex* const* references, int length);
    void Clear();
    int Count() const { return static_cast<int>(references_.size()); }
    int Length() const { return length_; }

    // Reference k with the block x (X samples) over lags 0..lags-1 into
    // out[k], as out[k]->Compute(length, reference k, x, X, lags) would.
    // `out` holds Count() distinct correlators.
    void Compute(const CKComplex* x, int X, int lags, CKCorrelate* const* out);
    // Every lag at which the references lie wholly inside the block.
    void Compute(const CKComplex* x, int X, CKCorrelate* const* out);

    // Whether the correlators may be left with the magnitudes of some blocks
    // unwritten (off until set; Clear and SetReferences keep it). Their
    // peaks, coefficients and every method's results stay the same bit for
    // bit, and the methods that read the magnitudes write what they need
    // first; only a caller that reads `magnitudes` itself must call
    // CKCorrelate::FillMagnitudes before. A search that only asks for the
    // matches above a limit so spares a square root and a store for most
    // lags.
    void SetDeferredMagnitudes(bool on) { deferMagnitudes_ = on; }
    bool DeferredMagnitudes() const { return deferMagnitudes_; }

private:
    std::vector<const CKComplex*> references_;
    int length_ = 0;
    CKBlockFFT fft_;
    // conj(FFT(reference k)) / N at spectra_ + k N, for N = 2^spectraOrder_
    // (0: none made yet).
    CKComplex* spectra_ = nullptr;
    int spectraOrder_ = 0;
    CKComplex* blockSpectrum_ = nullptr; // FFT of one block
    CKComplex* product_ = nullptr;       // its product with one reference
    std::vector<float> largest_;         // each reference's peak so far
    bool deferMagnitudes_ = false;
};
