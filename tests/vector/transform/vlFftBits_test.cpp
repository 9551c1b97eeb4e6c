// Every level's transforms give the same bits from one version of the code
// to the next unless their arithmetic is meant to change: the digests below
// were recorded from the transforms as they were before their passes were
// reorganised for speed (stage fusion, loop order, pruned first pass), which
// must leave every butterfly and so every output bit as it was. A change that
// alters results on purpose records new digests (the failure message prints
// them) and says why in its commit.

#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

#include "FftTestSupport.h"
#include "vector/VectorTestSupport.h"

namespace ffttest {
namespace {

// Regression check on exact output bits: fills an array with a reproducible pseudo-random signal,
// runs an in-place transform on it, hashes the raw output bytes and compares the hash with a
// recorded one. The table is keyed by level and order, and a test run uses just the rows of its
// own level. Input generator, seed formula, hash and unscaled plans together determine the
// recorded numbers, so changing one of them invalidates the table even when the transforms are
// untouched. Accuracy is not judged here; a mismatch only says that some bit differs.
class FftBits : public FftLevelTest {};

// FNV-1a, 64 bits, over the output bytes.
uint64_t Digest(const CF32* x, size_t n) {
    // Reading through unsigned char is allowed for any object type and exposes differences that a
    // float comparison hides, such as -0.0 against 0.0.
    const unsigned char* b = reinterpret_cast<const unsigned char*>(x);
    // The start value is baked into the recorded digests, as is the multiplier below; altering
    // either changes the hashes without any change in the transforms.
    uint64_t h = 1469598103934665603ull;
    for (size_t i = 0; i < n * sizeof(CF32); ++i) {
        // The xor comes before the multiply, which is what makes this the 1a variant; swapping the
        // two steps gives other digests. The product wraps modulo 2^64, well defined for unsigned
        // types.
        h ^= b[i];
        h *= 1099511628211ull;
    }
    return h;
}

// Uniform values in [-0.5, 0.5) with 24 significant bits, exactly
// representable, from a linear congruential generator.
void Fill(CF32* x, size_t n, unsigned seed) {
    // Unsigned on purpose: the generator relies on wrapping modulo 2^32, which would be undefined
    // behaviour for a signed int.
    unsigned s = seed;
    for (size_t i = 0; i < n; ++i) {
        s = s * 1103515245u + 12345u;
        // Drops the low 8 bits, the least random ones of such a generator, and keeps 24, which a
        // float holds exactly. The extremes are 0, giving -0.5, and 0xFFFFFF, giving 0.5 - 2^-24.
        // With seed 1234 the first state is 233191843, shifted to 910905, so re is about -0.4457.
        x[i].re = static_cast<float>((s >> 8) & 0xFFFFFF) / 16777216.0f - 0.5f;
        // The state advances again for im, so re and im use successive draws; exchanging their
        // order would change the input and with it the digests.
        s = s * 1103515245u + 12345u;
        x[i].im = static_cast<float>((s >> 8) & 0xFFFFFF) / 16777216.0f - 0.5f;
    }
}

// Expected digests for one level at one order. Forward and inverse agree at orders 0 and 1, where
// the twiddles are only 1 and -1 and direction makes no difference; from order 2 on they differ.
struct Recorded {
    int level, order;
    uint64_t forward, inverse;
};
// Unscaled plans, in place in a 32-byte aligned array, caller's work buffer.
constexpr Recorded kRecorded[] = {
    // Generic
    {0, 0, 0xc2424b41e39b7115ull, 0xc2424b41e39b7115ull},
    {0, 1, 0x6eb52834311e81e1ull, 0x6eb52834311e81e1ull},
    {0, 2, 0xa52b03a681ca4925ull, 0x6a997b97f6da9f6dull},
    {0, 3, 0xa38059adc60cd6d5ull, 0x85807adfff04727dull},
    {0, 4, 0xa7fe835d4575cd31ull, 0x3513fe8d6ee55e01ull},
    {0, 5, 0x8220e0ce150569dfull, 0x9d4e4f6fae3f2063ull},
    {0, 6, 0xbe097c5ff0ab0b33ull, 0xb9f5b55b23174037ull},
    {0, 7, 0x6505b1cba7b53793ull, 0xe22fffbf47dcbf43ull},
    {0, 8, 0xbf8f76c1088fb055ull, 0x0d7f94a781e816e5ull},
    {0, 9, 0xd7790ba6f81804f2ull, 0x5f9596c7f18c53baull},
    {0, 10, 0xf01938b3a4e74e63ull, 0x1be54a21a5df4237ull},
    {0, 11, 0x01d9495be917f7eeull, 0x121ab239b211c52aull},
    {0, 12, 0x1e1e613b73c6a775ull, 0xed44b843a669730dull},
    {0, 13, 0x2a2a37c323131ff5ull, 0x8d74dde56dcf06e2ull},
    {0, 14, 0x6facac2b9f06951full, 0x998597fb19a0fcc1ull},
    {0, 15, 0xccfffa580b968921ull, 0x753b6275e729f624ull},
    {0, 16, 0x9d77bab2ccaa8116ull, 0x92992317ea2dfad1ull},
    // SSE
    {1, 0, 0xc2424b41e39b7115ull, 0xc2424b41e39b7115ull},
    {1, 1, 0x6eb52834311e81e1ull, 0x6eb52834311e81e1ull},
    {1, 2, 0xa52b03a681ca4925ull, 0x6a997b97f6da9f6dull},
    {1, 3, 0xa38059adc60cd6d5ull, 0x85807adfff04727dull},
    {1, 4, 0x6b6fc1322c8e5e7dull, 0xef90fd3019f2c455ull},
    {1, 5, 0x644077f6af8f6cb6ull, 0x8bcd0bc926f83712ull},
    {1, 6, 0x3954c609eddbbbe0ull, 0x50062ca64d6e4030ull},
    {1, 7, 0x17345a5f7ac3b501ull, 0x8939f1983ea34299ull},
    {1, 8, 0xa741e6b94190ac96ull, 0x86fd56653cf9763aull},
    {1, 9, 0x12e0db1d1e4a30a5ull, 0xf41e9503353da2bdull},
    {1, 10, 0x39a1eaf1993a047cull, 0xc729c7bf572a1320ull},
    {1, 11, 0x0f1ee99e2b5beff7ull, 0x41a0269fed7d44d7ull},
    {1, 12, 0x525045618a23367cull, 0x94f7391546655fbcull},
    {1, 13, 0x20dd82ae68177bd7ull, 0xf39fd3e770f3fe12ull},
    {1, 14, 0xbd80a7f1c1ba7647ull, 0xacade9ae13c150e6ull},
    {1, 15, 0xe00a5dbb0a6937edull, 0x670a6e9fb42af923ull},
    {1, 16, 0xacbe439788f3cf6eull, 0x11fec236b78469abull},
    // SSE2
    {2, 0, 0xc2424b41e39b7115ull, 0xc2424b41e39b7115ull},
    {2, 1, 0x6eb52834311e81e1ull, 0x6eb52834311e81e1ull},
    {2, 2, 0xa52b03a681ca4925ull, 0x6a997b97f6da9f6dull},
    {2, 3, 0xa38059adc60cd6d5ull, 0x85807adfff04727dull},
    {2, 4, 0x6b6fc1322c8e5e7dull, 0xef90fd3019f2c455ull},
    {2, 5, 0x644077f6af8f6cb6ull, 0x8bcd0bc926f83712ull},
    {2, 6, 0x3954c609eddbbbe0ull, 0x50062ca64d6e4030ull},
    {2, 7, 0x17345a5f7ac3b501ull, 0x8939f1983ea34299ull},
    {2, 8, 0xa741e6b94190ac96ull, 0x86fd56653cf9763aull},
    {2, 9, 0x12e0db1d1e4a30a5ull, 0xf41e9503353da2bdull},
    {2, 10, 0x39a1eaf1993a047cull, 0xc729c7bf572a1320ull},
    {2, 11, 0x9d0177364ec4f4ddull, 0x5b91a6ce4a58de75ull},
    {2, 12, 0xc79a48ca2a043af3ull, 0x538ebac8ed33caafull},
    {2, 13, 0x63beae55a4a0e227ull, 0x600b9c167569aa23ull},
    {2, 14, 0x667ecac3aea2ede6ull, 0xd72d5e48d3fe1466ull},
    {2, 15, 0x73b64007f4981c0dull, 0xe5c995e0a07d3529ull},
    {2, 16, 0xece29929b3f48d13ull, 0xd7ce30674211b20bull},
    // SSE3
    {3, 0, 0xc2424b41e39b7115ull, 0xc2424b41e39b7115ull},
    {3, 1, 0x6eb52834311e81e1ull, 0x6eb52834311e81e1ull},
    {3, 2, 0xa52b03a681ca4925ull, 0x6a997b97f6da9f6dull},
    {3, 3, 0xa38059adc60cd6d5ull, 0x85807adfff04727dull},
    {3, 4, 0x6b6fc1322c8e5e7dull, 0xef90fd3019f2c455ull},
    {3, 5, 0x9e362f64ad09dd95ull, 0x0fc18886cf9033a5ull},
    {3, 6, 0x3954c609eddbbbe0ull, 0x50062ca64d6e4030ull},
    {3, 7, 0xfd0b00be6505f61eull, 0x28314367607eb2a6ull},
    {3, 8, 0xa741e6b94190ac96ull, 0x86fd56653cf9763aull},
    {3, 9, 0xb09f649ae9ee3166ull, 0xe63ebb9fcb7f22b6ull},
    {3, 10, 0x39a1eaf1993a047cull, 0xc729c7bf572a1320ull},
    {3, 11, 0x0f1ee99e2b5beff7ull, 0x41a0269fed7d44d7ull},
    {3, 12, 0xc79a48ca2a043af3ull, 0x538ebac8ed33caafull},
    {3, 13, 0xb2cf9a824419241full, 0x11e9b3b2fe5797f7ull},
    {3, 14, 0x667ecac3aea2ede6ull, 0xd72d5e48d3fe1466ull},
    {3, 15, 0x70a96d18f69fe437ull, 0xbc962796aeef43dfull},
    {3, 16, 0xece29929b3f48d13ull, 0xd7ce30674211b20bull},
    // SSSE3
    {4, 0, 0xc2424b41e39b7115ull, 0xc2424b41e39b7115ull},
    {4, 1, 0x6eb52834311e81e1ull, 0x6eb52834311e81e1ull},
    {4, 2, 0xa52b03a681ca4925ull, 0x6a997b97f6da9f6dull},
    {4, 3, 0xa38059adc60cd6d5ull, 0x85807adfff04727dull},
    {4, 4, 0x6b6fc1322c8e5e7dull, 0xef90fd3019f2c455ull},
    {4, 5, 0x9e362f64ad09dd95ull, 0x0fc18886cf9033a5ull},
    {4, 6, 0x3954c609eddbbbe0ull, 0x50062ca64d6e4030ull},
    {4, 7, 0xfd0b00be6505f61eull, 0x28314367607eb2a6ull},
    {4, 8, 0xa741e6b94190ac96ull, 0x86fd56653cf9763aull},
    {4, 9, 0xb09f649ae9ee3166ull, 0xe63ebb9fcb7f22b6ull},
    {4, 10, 0x39a1eaf1993a047cull, 0xc729c7bf572a1320ull},
    {4, 11, 0x0f1ee99e2b5beff7ull, 0x41a0269fed7d44d7ull},
    {4, 12, 0xc79a48ca2a043af3ull, 0x538ebac8ed33caafull},
    {4, 13, 0xb2cf9a824419241full, 0x11e9b3b2fe5797f7ull},
    {4, 14, 0x667ecac3aea2ede6ull, 0xd72d5e48d3fe1466ull},
    {4, 15, 0x70a96d18f69fe437ull, 0xbc962796aeef43dfull},
    {4, 16, 0xece29929b3f48d13ull, 0xd7ce30674211b20bull},
};

TEST_P(FftBits, EveryOrderUpToSixteenAsRecorded) {
    int checked = 0;
    for (const Recorded& r : kRecorded) {
        if (r.level != level()) continue;
        const size_t n = static_cast<size_t>(1) << r.order;
        Plan plan(level(), r.order, VL_FFT_SCALE_NONE);
        ASSERT_EQ(plan.status(), VL_OK);
        size_t bytes = 0;
        ASSERT_EQ(vlFftGetWorkBufferSize_CF32(plan.get(), &bytes), VL_OK);
        // The extra byte keeps the vector non-empty if the reported size is 0, since data() of an
        // empty vector may be null.
        std::vector<U8> work(bytes + 1);
        // Owned by a unique_ptr so that the array is released even when an ASSERT below returns
        // from the test early.
        std::unique_ptr<CF32, decltype(&vlAlignedFree)> x(vlAlignedAlloc_CF32(n), &vlAlignedFree);
        ASSERT_NE(x.get(), nullptr);
        for (int inv = 0; inv < 2; ++inv) {
            // Refilled for each direction because the transform overwrites its input. The seed
            // depends on the order, for example 1255 at order 3, and is part of what the digests
            // record.
            Fill(x.get(), n, 1234u + 7u * static_cast<unsigned>(r.order));
            const auto run = inv ? bodies().inverseInPlace : bodies().forwardInPlace;
            ASSERT_EQ(run(x.get(), plan.get(), work.data()), VL_OK);
            const uint64_t got = Digest(x.get(), n), want = inv ? r.inverse : r.forward;
            // The text needs 22 bytes: 0x, 16 digits, ull and the terminator. It has the form of a
            // table entry, so it can be pasted into kRecorded.
            char text[40];
            std::snprintf(text, sizeof text, "0x%016llxull", static_cast<unsigned long long>(got));
            // EXPECT rather than ASSERT, so one run reports the new digests of all mismatching
            // orders and directions.
            EXPECT_EQ(got, want) << "order " << r.order << (inv ? " inverse" : " forward") << ": " << text;
        }
        ++checked;
    }
    // Orders 0 to 16 make 17 rows per level. Without this check a level with no rows would skip
    // the whole loop and pass having compared nothing; extending the table to further orders means
    // raising the number.
    EXPECT_EQ(checked, 17);
}

FFT_INSTANTIATE_LEVELS(FftBits);

}  // namespace
}  // namespace ffttest
