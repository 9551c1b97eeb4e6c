// The vector library's block kernels and integer/float conversions at each
// level, against a plain loop, memcpy/memset and (for the conversions, when
// installed) every VOLK implementation. Names and arguments: see vl_bench.h.
//
//   cmake -S . -B build/rel -G Ninja -DCMAKE_BUILD_TYPE=Release -DLV_BUILD_BENCH=ON -DLV_BUILD_TESTS=OFF
//   cmake --build build/rel --target bench_vector
//   build/rel/bench/bench_vector --benchmark_format=json | python3 bench/vl_table.py

#include <cmath>
#include <cstring>

#include "bench/vl_bench.h"
#include "vector/vlConvert.h"
#include "vector/vlMove.h"

namespace {

using vlbench::Buffer;

// Bytes, filled with something other than zeros.
struct Block : Buffer<U8> {
    // Each byte is written here, before any timing, so the pages of source and destination are
    // already mapped when the loop starts. The pattern wraps modulo 256: bytes 0, 1 and 2 become
    // 7, 138 and 13.
    explicit Block(size_t bytes) : Buffer<U8>(bytes) {
        for (size_t i = 0; i < bytes; ++i) p[i] = static_cast<U8>(i * 131 + 7);
    }
};

// An Intel processor with a 16 MB cache, so that the SIMD levels stream blocks
// of 8 MB and more (this machine may not report its cache in a usable form).
vlCpuidRegs FakeQuery(const vlCpuidSource*, U32 leaf, U32) {
    // Leaf 0 reports 2 as the highest basic leaf, so that code which checks the maximum first goes
    // on to ask for leaf 2.
    if (leaf == 0) return {2, 0x756E6547U, 0x6C65746EU, 0x49656E69U};
    // The low byte, 01, is leaf 2's query count, and the byte above it, 4D, is the descriptor that
    // stands for the 16 MB cache.
    if (leaf == 2) return {0x00004D01U, 0, 0, 0};
    // Every other leaf reads as zeros, so the cache size can come from leaf 2 alone.
    return {0, 0, 0, 0};
}
int FakeHasCpuid(const vlCpuidSource*) { return 1; }
const vlCpuidSource kBigCacheCpu = {FakeHasCpuid, FakeQuery};

// Byte counts from 4 KiB to 16 MiB. Keep them multiples of 4: Fill writes n / 4 floats but reports
// n bytes.
const std::vector<int64_t> kBytes = {4 << 10, 64 << 10, 1 << 20, 16 << 20};
// Only this size lies above the 8 MB limit, so smaller ones would not show the streaming path.
const std::vector<int64_t> kStreamBytes = {16 << 20};
const std::vector<int64_t> kCounts = {1 << 10, 16 << 10, 256 << 10, 4 << 20};

void Processed(benchmark::State& state, size_t bytes) {
    // The cast to 64 bits comes before the product. Call it after the timed loop, with the bytes
    // of one pass.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes));
}

// ---------------------------------------------------------------------------
// Copy, zero-fill and fill (sizes in bytes)

__attribute__((noinline, optimize("no-tree-loop-distribute-patterns"))) void PlainCopy(const U8* s, U8* d, size_t n) {
    // GCC can recognise such a loop and replace it with a call to memcpy, and the baseline would
    // then time the library. The function's attribute turns that off.
    for (size_t i = 0; i < n; ++i) d[i] = s[i];
}

// The attribute matters here too, or the loop could become a memset call.
__attribute__((noinline, optimize("no-tree-loop-distribute-patterns"))) void PlainZero(U8* d, size_t n) {
    for (size_t i = 0; i < n; ++i) d[i] = 0;
}

__attribute__((noinline, optimize("no-tree-loop-distribute-patterns"))) void PlainFill(F32 v, F32* d, size_t count) {
    for (size_t i = 0; i < count; ++i) d[i] = v;
}

// who: -1 plain loop, -2 memcpy/memset, else the level; `stream` installs a
// processor whose cache makes the SIMD levels stream.
void Copy(benchmark::State& state, int who, bool stream) {
    const size_t n = static_cast<size_t>(state.range(0));
    Block src(n), dst(n);
    // The source is swapped outside the timed loop, and the one it replaced is kept so that it can
    // be put back afterwards.
    const vlCpuidSource* previous = vlSetCacheCpuidSource(stream ? &kBigCacheCpu : nullptr);
    for (auto _ : state) {
        if (who >= 0) vlCopy_U8_Table[who](src.p, dst.p, static_cast<int>(n));
        else if (who == -1) PlainCopy(src.p, dst.p, n);
        else std::memcpy(dst.p, src.p, n);
        // These two calls make the compiler treat the buffer as read and memory as changed after
        // each pass, so it can't drop or merge the copies.
        benchmark::DoNotOptimize(dst.p);
        benchmark::ClobberMemory();
    }
    // Without this, the pretend cache would stay in force for the cases that run next.
    vlSetCacheCpuidSource(previous);
    Processed(state, n);
}

void Zero(benchmark::State& state, int who, bool stream) {
    const size_t n = static_cast<size_t>(state.range(0));
    Block dst(n);
    const vlCpuidSource* previous = vlSetCacheCpuidSource(stream ? &kBigCacheCpu : nullptr);
    for (auto _ : state) {
        if (who >= 0) vlZeroFill_U8_Table[who](dst.p, static_cast<int>(n));
        else if (who == -1) PlainZero(dst.p, n);
        else std::memset(dst.p, 0, n);
        benchmark::DoNotOptimize(dst.p);
        benchmark::ClobberMemory();
    }
    vlSetCacheCpuidSource(previous);
    Processed(state, n);
}

// Any negative who runs the plain loop here, so a -2 case would only repeat it. That is why the
// registration table gives fill a null baseline.
void Fill(benchmark::State& state, int who, bool stream) {
    const size_t n = static_cast<size_t>(state.range(0));
    Block dst(n);
    F32* f = reinterpret_cast<F32*>(dst.p);
    const vlCpuidSource* previous = vlSetCacheCpuidSource(stream ? &kBigCacheCpu : nullptr);
    for (auto _ : state) {
        if (who >= 0) vlFill_F32_Table[who](1.25f, f, static_cast<int>(n / 4));
        else PlainFill(1.25f, f, n / 4);
        benchmark::DoNotOptimize(dst.p);
        benchmark::ClobberMemory();
    }
    vlSetCacheCpuidSource(previous);
    Processed(state, n);
}

// ---------------------------------------------------------------------------
// int16 -> float and float -> int16 (sizes in elements; 6 bytes each)

std::vector<I16> Shorts(size_t n) {
    std::vector<I16> v(n);
    // The product is taken in size_t, and the cast keeps its bits 16 to 31. With a 64-bit size_t,
    // i = 1 gives 0x9E37, which is -25033 as an I16, so the values spread over both signs.
    for (size_t i = 0; i < n; ++i) v[i] = static_cast<I16>(i * 2654435761U >> 16);
    return v;
}

std::vector<F32> Floats(size_t n) {
    std::vector<F32> v(n);
    // The low 32 bits, read as signed and shifted by 15, give -65536 to 65535, and 0.7 scales that
    // to about ±45875. Part of the input therefore exceeds the I16 range and exercises saturation:
    // i = 1 gives about -35046, which must become -32768.
    for (size_t i = 0; i < n; ++i) v[i] = static_cast<F32>(static_cast<I32>(i * 2654435761U) >> 15) * 0.7f;
    return v;
}

__attribute__((noinline)) void PlainI16ToF32(const I16* s, F32* d, size_t n) {
    for (size_t i = 0; i < n; ++i) d[i] = static_cast<F32>(s[i]);
}

__attribute__((noinline)) void PlainF32ToI16(const F32* s, I16* d, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        // The clamp comes before the conversion because casting an out-of-range float to I16 is
        // undefined. A NaN fails the comparison and so becomes 32767.
        const F32 x = s[i] < 32767.0f ? s[i] : 32767.0f;
        // Under the default rounding mode nearbyint takes ties to even, so 2.5 gives 2 and 3.5
        // gives 4.
        d[i] = static_cast<I16>(x > -32768.0f ? std::nearbyint(x) : -32768.0f);
    }
}

// level: -1 plain loop, -2 VOLK (impl null: its dispatcher).
void I16ToF32(benchmark::State& state, int level, const char* impl) {
    const size_t n = static_cast<size_t>(state.range(0));
    const auto shorts = Shorts(n);
    Buffer<I16> src(n);
    Buffer<F32> dst(n);
    // The copy moves the samples into 64-byte aligned storage, which the vector does not promise.
    std::memcpy(src.p, shorts.data(), n * sizeof(I16));
    for (auto _ : state) {
        if (level >= 0) vlConvert_I16_F32_Table[level](src.p, dst.p, static_cast<int>(n));
        else if (level == -1) PlainI16ToF32(src.p, dst.p, n);
#ifdef LV_HAVE_VOLK
        else if (impl) volk_16i_s32f_convert_32f_manual(dst.p, src.p, 1.0f, static_cast<unsigned>(n), impl);
        else volk_16i_s32f_convert_32f(dst.p, src.p, 1.0f, static_cast<unsigned>(n));
#endif
        benchmark::DoNotOptimize(dst.p);
        benchmark::ClobberMemory();
    }
    // One element is 2 bytes read plus 4 written, so 1024 elements count as 6144 bytes.
    Processed(state, n * 6);
}

void F32ToI16(benchmark::State& state, int level, const char* impl) {
    const size_t n = static_cast<size_t>(state.range(0));
    const auto floats = Floats(n);
    Buffer<F32> src(n);
    Buffer<I16> dst(n);
    std::memcpy(src.p, floats.data(), n * sizeof(F32));
    for (auto _ : state) {
        if (level >= 0) vlConvertScaled_F32_I16_Table[level](src.p, dst.p, static_cast<int>(n), VL_ROUND_NEAREST, 0);
        else if (level == -1) PlainF32ToI16(src.p, dst.p, n);
#ifdef LV_HAVE_VOLK
        else if (impl) volk_32f_s32f_convert_16i_manual(dst.p, src.p, 1.0f, static_cast<unsigned>(n), impl);
        else volk_32f_s32f_convert_16i(dst.p, src.p, 1.0f, static_cast<unsigned>(n));
#endif
        benchmark::DoNotOptimize(dst.p);
        benchmark::ClobberMemory();
    }
    Processed(state, n * 6);
}

// The initialiser runs before main, which is how the cases come to be registered. It must stay
// below the size lists, since objects in one source file are initialised in order of definition.
const bool registered = [] {
    using vlbench::Register;
    using vlbench::RegisterLevels;
    const struct {
        const char* name;
        void (*fn)(benchmark::State&, int, bool);
        const char* baseline;
    } blocks[] = {{"copy", Copy, "memcpy"}, {"zero", Zero, "memset"}, {"fill", Fill, nullptr}};
    for (const auto& b : blocks) {
        // The lambdas run long after this function has returned, so they capture a copy of the
        // pointer and not the loop's reference into a local table.
        const auto fn = b.fn;
        RegisterLevels(b.name, kBytes, [fn](benchmark::State& s, int level) { fn(s, level, false); });
        // The SIMD levels' streaming paths, switched on by a large known cache.
        for (int level = VL_CPU_SSE2; level <= vlbench::TopLevel(); ++level)
            Register(b.name, std::string(vlbench::kLevels[level]) + "-stream", kStreamBytes,
                     [fn, level](benchmark::State& s) { fn(s, level, true); });
        Register(b.name, "plain", kBytes, [fn](benchmark::State& s) { fn(s, -1, false); });
        if (b.baseline) Register(b.name, b.baseline, kBytes, [fn](benchmark::State& s) { fn(s, -2, false); });
    }
    const struct {
        const char* name;
        void (*fn)(benchmark::State&, int, const char*);
    } conversions[] = {{"i16_to_f32", I16ToF32}, {"f32_to_i16", F32ToI16}};
    for (const auto& c : conversions) {
        const auto fn = c.fn;
        RegisterLevels(c.name, kCounts, [fn](benchmark::State& s, int level) { fn(s, level, nullptr); });
        Register(c.name, "plain", kCounts, [fn](benchmark::State& s) { fn(s, -1, nullptr); });
    }
#ifdef LV_HAVE_VOLK
    // RegisterVolk passes a null name for the dispatcher, and level -2 leads the call past the
    // table and the plain loop.
    vlbench::RegisterVolk("i16_to_f32", volk_16i_s32f_convert_32f_get_func_desc(), kCounts,
                          [](benchmark::State& s, const char* impl) { I16ToF32(s, -2, impl); });
    vlbench::RegisterVolk("f32_to_i16", volk_32f_s32f_convert_16i_get_func_desc(), kCounts,
                          [](benchmark::State& s, const char* impl) { F32ToI16(s, -2, impl); });
#endif
    return true;
}();

}  // namespace
