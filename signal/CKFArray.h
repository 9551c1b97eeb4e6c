#pragma once
// Owning arrays of 32-bit floats (CKFArray, with the time-domain CKFArrayTD)
// and of 64-bit floats (CKDArray, which doubles as a fixed-size rolling buffer).
//
// Every array owns its buffer exclusively and is copied only through Set or a
// MakeCopy method (member-wise copying is disabled). The bases have a virtual
// destructor, so deleting a derived array through a base pointer is sound.
// Errors are heap CKErrors: code 0 with the texts named below, code 1 for a
// failed allocation, code 2 from the array math; each method names itself on
// the call stack. A Set that fails after its argument checks leaves the array
// empty.

#include "signal/CKDateTime.h"

class CKFArray {
public:
    int numPoints = 0;     // 0 when empty
    float* data = nullptr; // numPoints values, null when empty

    CKFArray() = default;
    virtual ~CKFArray();
    CKFArray(const CKFArray&) = delete;
    CKFArray& operator=(const CKFArray&) = delete;

    // A copy of n values: "Null pointer to data.", "Invalid number of input
    // points.". The buffer is kept when it has room and at least half of it
    // stays in use. src may lie in this array's own buffer. Any error leaves
    // the array empty.
    void Set(int n, const float* src);
    // Frees the buffer; numPoints becomes 0.
    void DeleteData();
};

// Values on a time axis: value i lies at startTime + i / sampleRate seconds
// after timeOrigin.
class CKFArrayTD : public CKFArray {
public:
    double sampleRate = 0.0; // Hz, > 0 when valid
    double startTime = 0.0;  // seconds after timeOrigin
    double freqOrigin = 0.0; // Hz that baseband 0 Hz stands for
    CKDateTime timeOrigin;   // all zero when not set

    CKFArrayTD() = default;

    // Values, rate and start time; freqOrigin and timeOrigin keep their values.
    // "Null pointer to data.", "Invalid number of input points." and "Invalid
    // sample rate." leave the array as it was.
    void Set(int n, const float* src, double sampleRate, double startTime);
    // The same from another float array (its count is checked by CKFArray::Set).
    void Set(const CKFArray* src, double sampleRate, double startTime);
    // Values, sampleRate, startTime, freqOrigin and timeOrigin of the source.
    void Set(const CKFArrayTD* src);

    void SetTimeOrigin(const CKDateTime& origin) { timeOrigin = origin; }
    CKDateTime GetTimeOrigin() const { return timeOrigin; }
};

class CKDArray {
public:
    int numPoints = 0;      // the fixed size of the rolling buffer
    int top = 0;            // the slot the next rolling append writes
    double* data = nullptr; // numPoints values, null when empty

    CKDArray() = default;
    ~CKDArray();
    CKDArray(const CKDArray&) = delete;
    CKDArray& operator=(const CKDArray&) = delete;

    // n zero values and top 0; "Invalid number of input points.".
    void Create(int n);
    // A copy of n values; top unchanged. src may lie in the array's own buffer.
    void Set(int n, const double* src);

    // Rolling appends. Forward writes slot top and moves top up; once the
    // buffer is full every value moves down one slot (the oldest, slot 0, is
    // dropped) and the newest goes last. Reverse mirrors it: it writes slot top
    // and moves top down; below slot 0 every value moves up one slot (the last
    // is dropped) and the newest goes to slot 0.
    void AddValueForward(double v);
    void AddValueReverse(double v);

    // "Invalid index." outside 0..numPoints-1.
    double GetValue(int index) const;
    // Index of the value nearest to v; the lowest index wins a tie.
    int GetNearestIndex(double v) const;
    // Smallest (largest) value not equal to ignore; 1e38 (-1e38) when none.
    double GetMinValue(double ignore) const;
    double GetMaxValue(double ignore) const;
    // Whether the differences of neighbours lie within tolerance of each other;
    // "Invalid number of points." below two values.
    bool IsEquallySpaced(double tolerance) const;
};
