#pragma once
// Shared pieces of the vector library's benchmarks (bench/vector.cpp and
// bench/vl_*.cpp). Every case is registered as "<operation>/<who>" with the
// element or byte count as its argument, where <who> is a level (Generic, SSE,
// SSE2, SSE3, SSSE3), a baseline (plain, memcpy, memset, std::sort) or VOLK:
// "volk" is VOLK's dispatcher and "volk:<implementation>" each implementation
// VOLK has for this machine, so that its fastest can be quoted (the dispatcher
// ranks implementations by instruction set, which is not always the fastest).
// bench/vl_table.py turns the JSON output into ratio tables.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "vector/vlCore.h"

#ifdef LV_HAVE_VOLK
#include <volk/volk.h>
#endif

namespace vlbench {

inline const char* const kLevels[] = {"Generic", "SSE", "SSE2", "SSE3", "SSSE3"};

// The highest level this processor runs.
inline int TopLevel() {
    vlCpuFeatures f;
    vlReadCpuFeatures(&f);
    return vlHighestSupportedVariant(&f);
}

// 64-byte aligned storage (VOLK's aligned implementations need 32 or 64).
template <typename T>
struct Buffer {
    explicit Buffer(size_t n) : p(static_cast<T*>(std::aligned_alloc(64, (n * sizeof(T) + 63) / 64 * 64))), n(n) {}
    ~Buffer() { std::free(p); }
    Buffer(const Buffer&) = delete;
    Buffer& operator=(const Buffer&) = delete;
    T* p;
    size_t n;
};

// Registers fn(state) as "<operation>/<who>" for every size.
template <class Fn>
void Register(const std::string& operation, const std::string& who, const std::vector<int64_t>& sizes, Fn fn) {
    auto* b = benchmark::RegisterBenchmark((operation + "/" + who).c_str(), fn);
    for (int64_t n : sizes) b->Arg(n);
}

// One case per level this processor runs; fn(state, level).
template <class Fn>
void RegisterLevels(const std::string& operation, const std::vector<int64_t>& sizes, Fn fn) {
    for (int level = 0; level <= TopLevel(); ++level)
        Register(operation, kLevels[level], sizes, [fn, level](benchmark::State& s) { fn(s, level); });
}

#ifdef LV_HAVE_VOLK
// The dispatcher and every implementation VOLK lists for this machine; fn(state,
// name) with a null name for the dispatcher.
template <class Fn>
void RegisterVolk(const std::string& operation, volk_func_desc_t desc, const std::vector<int64_t>& sizes, Fn fn) {
    Register(operation, "volk", sizes, [fn](benchmark::State& s) { fn(s, nullptr); });
    for (size_t i = 0; i < desc.n_impls; ++i) {
        const std::string name = desc.impl_names[i];
        Register(operation, "volk:" + name, sizes, [fn, name](benchmark::State& s) { fn(s, name.c_str()); });
    }
}
#endif

}  // namespace vlbench
