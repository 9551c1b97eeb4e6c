#pragma once
// A conversion buffer of the recording readers and writers that frees itself
// on every way out. Allocated like the signal containers' buffers: a failure
// raises CKError code 1 ("Error allocating memory.").

#include "signal/CKSignalAlloc.h"

#include <cstddef>

template <typename T>
class CKSampleBuffer {
public:
    explicit CKSampleBuffer(std::size_t count) : p_(cksignal::AllocBuffer<T>(count)) {}
    ~CKSampleBuffer() { cksignal::FreeBuffer(p_); }
    CKSampleBuffer(const CKSampleBuffer&) = delete;
    CKSampleBuffer& operator=(const CKSampleBuffer&) = delete;

    T* get() const { return p_; }
    // Hands the buffer over; free it with cksignal::FreeBuffer.
    T* release()
    {
        T* p = p_;
        p_ = nullptr;
        return p;
    }

private:
    T* p_;
};

// Empties an array when a read leaves without having filled it, so a failed
// read never shows the samples of the one before, while a successful read may
// keep the buffer of the one before for its own samples.
template <typename Array>
class CKSamplesUnlessRead {
public:
    explicit CKSamplesUnlessRead(Array& samples) : samples_(samples) {}
    ~CKSamplesUnlessRead()
    {
        if (!read_)
            samples_.DeleteData();
    }
    CKSamplesUnlessRead(const CKSamplesUnlessRead&) = delete;
    CKSamplesUnlessRead& operator=(const CKSamplesUnlessRead&) = delete;
    void Read() { read_ = true; }

private:
    Array& samples_;
    bool read_ = false;
};
