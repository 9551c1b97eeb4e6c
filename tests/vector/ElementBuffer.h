#pragma once
// An array of elements placed at a chosen byte offset from a 64-byte boundary,
// inside guard bytes: the primitives accept any address, so tests put their
// arrays at every offset, misaligned for the element type included. Elements
// are read and written through memcpy.

#include <cstring>
#include <vector>

#include "vector/VectorTestSupport.h"

namespace vltest {

template <typename T>
class ElementBuffer {
public:
    ElementBuffer(const std::vector<T>& values, size_t byteOffset, unsigned seed = 1)
        : count_(values.size()), buf_(values.empty() ? 1 : values.size() * sizeof(T), byteOffset, seed) {
        Set(values);
    }
    T* ptr() { return buf_.as<T>(); }
    size_t size() const { return count_; }
    void Set(const std::vector<T>& values) {
        if (!values.empty()) std::memcpy(buf_.data(), values.data(), values.size() * sizeof(T));
    }
    std::vector<T> Get() const {
        std::vector<T> out(count_);
        if (count_) std::memcpy(out.data(), buf_.data(), count_ * sizeof(T));
        return out;
    }
    ::testing::AssertionResult GuardsIntact() const { return buf_.GuardsIntact(); }

private:
    size_t count_;
    GuardedBuffer buf_;
};

// Reproducible pseudo-random numbers for test arrays.
class TestRandom {
public:
    explicit TestRandom(U64 seed) : x_(seed * 0x9E3779B97F4A7C15ULL + 1) {}
    U64 Next() {
        x_ ^= x_ << 13;
        x_ ^= x_ >> 7;
        x_ ^= x_ << 17;
        return x_;
    }
    // Uniform in [lo, hi).
    double Uniform(double lo, double hi) { return lo + (hi - lo) * (Next() >> 11) * (1.0 / 9007199254740992.0); }
    int Below(int n) { return static_cast<int>(Next() % static_cast<U64>(n)); }

private:
    U64 x_;
};

}  // namespace vltest
