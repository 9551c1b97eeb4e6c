/*
 * Checks the LTE uplink signal chain against 36.211 and against stored reference data:
 * pseudo-random and Zadoff-Chu sequences, the resource grid, symbol mapping, DFT precoding, the
 * band-limiting filter, and finally the slot and the demodulation reference built from them.
 * Expected values are mostly recomputed here in double precision or read from fixture files, so an
 * error in the library is not compared with itself. The static members of CKLTEInfo are the shared
 * state: Initialize() must run before a frame or reference is generated, and tests that alter them
 * use LteTest. Failure checks compare the error text and sometimes the name of the throwing
 * method, so both are part of the contract.
 */
#include "SearchFixtures.h"
#include "common/ExpectError.h"

#include "dsp/CKFFT.h"
#include "search/CKLTEGrid.h"
#include "search/CKLTEInfo.h"
#include "search/CKLTEPUSCHFrameGen.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <memory>
#include <string>
#include <vector>

namespace {

using lvtest::RaisesError;

// Tests that set the process-wide LTE parameters leave them as at start-up.
class LteTest : public ::testing::Test {
protected:
    // Runs after a failed assertion too, so a test that stops early does not pass its bandwidth or
    // prefix type on to the next one.
    void TearDown() override { searchtest::ResetLteInfo(); }
};

TEST(LteGold, StartsAsTheStandardSaysAndMatchesAnIndependentGenerator)
{
    CKLTEPNSequenceGen pn;
    pn.MakeSequence(64, 0);
    // The seed 64 has only bit 6 set, and the output begins with that same pattern: the first one
    // is at index 6.
    const int first[16] = {0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 1, 0, 1, 0};
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(pn.GetValue(i), first[i]) << i;
    // The first value has the lowest weight: the one at index 6 gives 2^6 = 64. The next one, at
    // index 11, would add 2048, so the integer stops short of it.
    EXPECT_EQ(pn.ComputeIntValue(0), 64);
    EXPECT_NO_THROW(pn.ComputeIntValue(55));
    EXPECT_TRUE(RaisesError([&] { pn.ComputeIntValue(56); }, "Invalid index into PN sequence.",
                            "CKLTEPNSequenceGen::ComputeIntValue"));
    EXPECT_TRUE(RaisesError([&] { pn.GetValue(64); }, "Invalid index into PN sequence."));
    // A length of zero is a valid, empty sequence in which even index 0 is out of range; only a
    // negative length is refused.
    CKLTEPNSequenceGen empty;
    empty.MakeSequence(0, 5);
    EXPECT_EQ(empty.length, 0);
    EXPECT_TRUE(RaisesError([&] { empty.GetValue(0); }, "Invalid index into PN sequence.",
                            "CKLTEPNSequenceGen::GetValue"));
    EXPECT_TRUE(RaisesError([&] { empty.MakeSequence(-1, 0); }, "Invalid number of points."));

    LV_REQUIRE_SEARCH_FIXTURES();
    // Each row holds the seed followed by 200 sequence values, hence the offset of one when value
    // i is looked up.
    const auto rows = searchtest::ReadNumbers("gold.txt");
    ASSERT_EQ(rows.size(), 5u);
    for (const auto& row : rows) {
        CKLTEPNSequenceGen g;
        g.MakeSequence(200, static_cast<uint32_t>(row[0]));
        for (int i = 0; i < 200; ++i)
            ASSERT_EQ(g.GetValue(i), static_cast<int>(row[static_cast<size_t>(i) + 1]))
                << "c_init " << row[0] << " value " << i;
    }
}

TEST(LteZadoffChu, HasTheStandardRootsAndIdealAutocorrelation)
{
    // With u = 0 and v = 0 the root is zcLength / 31 rounded to nearest: 71 / 31 = 2.29 gives 2,
    // and 1193 / 31 = 38.48 gives 38.
    EXPECT_EQ(CKLTEReferenceGen::RootIndex(71, 0, 0), 2);
    EXPECT_EQ(CKLTEReferenceGen::RootIndex(1193, 0, 0), 38);
    LV_REQUIRE_SEARCH_FIXTURES();
    // The columns used are the number of subcarriers M, the expected sequence length and the
    // expected root index.
    const auto rows = searchtest::ReadNumbers("zc.txt");
    ASSERT_GE(rows.size(), 5u);
    for (const auto& row : rows) {
        const int M = static_cast<int>(row[0]);
        CKLTEReferenceGen gen;
        gen.MakeQthRootZCSequence(M, 0, 0);
        EXPECT_EQ(gen.zcLength, static_cast<int>(row[1])) << M;
        EXPECT_EQ(CKLTEReferenceGen::RootIndex(gen.zcLength, 0, 0), static_cast<int>(row[2])) << M;
        const int N = gen.zcLength;
        for (int m = 0; m < N; ++m)
            ASSERT_NEAR(std::hypot(gen.zcSequence[m].re, gen.zcSequence[m].im), 1.0, 1e-5);
        // Zero periodic autocorrelation off lag 0.
        for (int lag = 1; lag < N; lag += (N > 200 ? 37 : 1)) {
            // All samples have magnitude 1, so lag 0 would sum to N; dividing by N below makes the
            // limit independent of the length. Lengths above 200 are sampled every 37 lags to
            // bound the quadratic cost.
            std::complex<double> s = 0.0;
            for (int m = 0; m < N; ++m) {
                // The modulo wraps the shifted index, which makes this the periodic correlation; a
                // linear one would not vanish off lag 0.
                const CKComplex a = gen.zcSequence[m], b = gen.zcSequence[(m + lag) % N];
                s += std::conj(std::complex<double>(a.re, a.im)) * std::complex<double>(b.re, b.im);
            }
            ASSERT_LT(std::abs(s) / N, 1e-4) << "M " << M << " lag " << lag;
        }
    }
}

TEST(LteReferenceGen, RefusesWhatTheStandardDoesNotDefineHere)
{
    CKLTEReferenceGen gen;
    EXPECT_TRUE(RaisesError([&] { gen.MakeQthRootZCSequence(72, 30, 0); }, "Invalid value for group number u."));
    EXPECT_TRUE(RaisesError([&] { gen.MakeQthRootZCSequence(72, 0, 2); },
                            "Invalid value for base sequence number v."));
    // Uses the same object as the two refused calls above, so this also shows that a rejected
    // group or sequence number leaves no sequence behind for MakeBaseSequence() to pick up.
    EXPECT_TRUE(RaisesError([&] { gen.MakeBaseSequence(72); },
                            "No Qth root Zadoff-Chu sequence data. Call MakeQthRootZCSequence() first."));
    for (int M : {12, 24})
        EXPECT_TRUE(RaisesError([&] { gen.MakePUSCHDemodRef(0, 0, 0, M); },
                                "Reference sequence not yet implemented for this number of subcarriers.",
                                "CKLTEReferenceGen::MakePUSCHDemodRef"));
    EXPECT_TRUE(RaisesError([&] { gen.MakePUSCHDemodRef(0, 0, 0, 0); },
                            "Invalid number of subcarriers in reference sequence."));
    // For 36 subcarriers the Zadoff-Chu length is 31, the largest prime below 36, and the sequence
    // is extended cyclically to 36. The reference holds one such run per slot, 2 x 36 = 72 values.
    gen.MakePUSCHDemodRef(0, 0, 64, 36);
    EXPECT_EQ(gen.zcLength, 31);
    EXPECT_EQ(gen.refLength, 72);
    // Both slots' halves are equal (M is a multiple of 12).
    for (int i = 0; i < 36; ++i)
        EXPECT_NEAR(std::hypot(gen.reference[i].re - gen.reference[36 + i].re,
                               gen.reference[i].im - gen.reference[36 + i].im), 0.0, 1e-5);
}

TEST(LteGrid, SizesSlotsAndCopiesSymbols)
{
    CKLTEFrameType1 frame;
    EXPECT_TRUE(RaisesError([&] { frame.GetSlotPtr(0); }, "No data in frame. Call SetSize() first."));
    frame.SetSize(6, 12, 7);
    EXPECT_TRUE(RaisesError([&] { frame.GetSlotPtr(20); }, "Invalid slot index.", "CKLTEFrameType1::GetSlotPtr"));
    // Slot 19 is the last of the 20 in a frame. Its 6 resource blocks of 12 subcarriers give 72,
    // so 71 is the highest total subcarrier index.
    CKLTESlot* slot = frame.GetSlotPtr(19);
    EXPECT_EQ(slot->numSubcarriers, 72);
    // The slot addresses by total subcarrier, whereas a symbol addresses by subcarrier within a
    // block and block number: 13 becomes subcarrier 1 of block 1, stored at 1 x 12 + 1.
    slot->SetElement(13, 2, CKComplex(1.0f, -2.0f));
    EXPECT_TRUE(RaisesError([&] { slot->SetElement(72, 0, CKComplex()); }, "Invalid total subcarrier index."));
    EXPECT_TRUE(RaisesError([&] { slot->SetElement(0, 7, CKComplex()); }, "Invalid symbol index.",
                            "CKLTESlot::SetElement"));
    CKLTESC_FDMASymbol* a = slot->GetSC_FDMASymbolPtr(2);
    EXPECT_EQ(a->data[12 + 1].im, -2.0f); // (j 1, rb 1)
    // The slot keeps the symbol it hands out here in symbolCopy, so the caller must not delete it.
    // The earlier pointer is not read again after this second call.
    CKLTESC_FDMASymbol* b = slot->GetSC_FDMASymbolPtr(2);
    EXPECT_EQ(slot->symbolCopy, b);
    EXPECT_EQ(b->data[13].re, 1.0f);
    // Unlike the pointer variant, this returns a separate object that belongs to the caller, hence
    // the unique_ptr.
    std::unique_ptr<CKLTESC_FDMASymbol> own(slot->GetSC_FDMASymbolCopy(2));
    EXPECT_NE(own.get(), b);
    own->SetElement(11, 5, CKComplex(3.0f, 0.0f));
    EXPECT_EQ(own->data[5 * 12 + 11].re, 3.0f);
    EXPECT_TRUE(RaisesError([&] { own->SetElement(12, 0, CKComplex()); }, "Invalid subcarrier index."));
    EXPECT_TRUE(RaisesError([&] { own->SetElement(0, 6, CKComplex()); }, "Invalid resource block index."));
    // 101 blocks is one more than the widest bandwidth has. After the refused SetSize() the slot
    // still has no symbols, so even symbol index 0 is invalid.
    CKLTESlot bad;
    EXPECT_TRUE(RaisesError([&] { bad.SetSize(7, 12, 101); }, "Invalid number of resource blocks."));
    EXPECT_TRUE(RaisesError([&] { bad.GetSC_FDMASymbolPtr(0); }, "Invalid symbol index."));
}

TEST_F(LteTest, InfoChecksItsTypesInOrderAndDerivesTheRest)
{
    // The arguments are bandwidth, modulation and prefix type, but the checks run bandwidth,
    // prefix, modulation. All three are wrong here, and each following call corrects the one just
    // reported to expose the next.
    EXPECT_TRUE(RaisesError([] { CKLTEInfo::Initialize(7, 5, 3); }, "Unknown bandwidth type.",
                            "CKLTEInfo::Initialize"));
    EXPECT_TRUE(RaisesError([] { CKLTEInfo::Initialize(1, 5, 3); }, "Unknown cyclic prefix (CP) type."));
    EXPECT_TRUE(RaisesError([] { CKLTEInfo::Initialize(1, 5, 1); }, "Unknown modulation type."));
    const int rbs[6] = {6, 15, 25, 50, 75, 100};
    for (int t = 1; t <= 6; ++t) {
        CKLTEInfo::Initialize(t, 2, 1);
        EXPECT_EQ(CKLTEInfo::numRBs, rbs[t - 1]);
        EXPECT_EQ(CKLTEInfo::numSubcarriers, 12 * rbs[t - 1]);
    }
    // Prefix type 2 is the extended prefix: 6 symbols of 512 + 2048 samples make 15360, the same
    // slot length as the 7 symbols of the normal prefix.
    CKLTEInfo::Initialize(1, 2, 2);
    EXPECT_EQ(CKLTEInfo::cpFirst, 512);
    EXPECT_EQ(CKLTEInfo::symbolsPerSlot, 6);
    EXPECT_EQ(CKLTEInfo::dmrsSymbol, 2);
    EXPECT_EQ(CKLTEInfo::sampleRate, 30720000.0);
    // Without arguments the stored types apply again.
    CKLTEInfo::bandwidthType = 3;
    // The call above left the extended prefix in force, so the 144 expected below proves that the
    // derived values are recomputed and not just kept.
    CKLTEInfo::cpType = 1;
    CKLTEInfo::Initialize();
    EXPECT_EQ(CKLTEInfo::numRBs, 25);
    EXPECT_EQ(CKLTEInfo::cpOther, 144);
}

TEST(LteBandlimit, PassesTheSameBandInHertzAtEveryRate)
{
    // The -3 dB and -40 dB edges of the six filters, MHz (0.0333 .. 0.4226
    // of 30.72 MHz), at the LTE rates and two others; the response of the
    // taps is measured here by their own sums.
    const double f3[6] = {1.023, 2.190, 3.650, 6.239, 8.731, 10.976};
    const double f40[6] = {1.398, 2.992, 4.986, 7.496, 10.500, 12.982};
    // Frequency response of symmetric taps with f in cycles per sample: the middle tap plus twice
    // the cosine-weighted upper half. It is real, and it holds only for an odd count of mirrored
    // taps, which is why both are checked before it is used.
    auto response = [](const std::vector<float>& h, double f) {
        const int half = static_cast<int>(h.size()) / 2;
        double a = h[static_cast<size_t>(half)];
        for (int m = 1; m <= half; ++m)
            a += 2.0 * h[static_cast<size_t>(half + m)] * std::cos(2.0 * M_PI * f * m);
        return a;
    };
    for (int type = 1; type <= 6; ++type) {
        for (double rate : {1.92e6, 3.84e6, 7.68e6, 10e6, 15.36e6, 23.04e6, 30.72e6, 33.333333e6}) {
            SCOPED_TRACE(std::to_string(type) + " at " + std::to_string(rate));
            std::vector<float> h;
            CKLTEBandlimitFilter::ForRate(type, rate, h);
            // The edge as a fraction of the sample rate, where 0.5 is the highest frequency the
            // rate can hold.
            const double p = f3[type - 1] * 1e6 / rate;
            // No taps are expected when the pass band reaches to within 0.02 of that limit or
            // beyond it. Type 1 at 1.92 MHz gives 1.023 / 1.92 = 0.533 and needs no filter; at
            // 3.84 MHz it gives 0.266 and must have one.
            if (0.5 - p < 0.02) {
                EXPECT_TRUE(h.empty()) << "the rate holds nothing beyond the pass band";
                continue;
            }
            ASSERT_FALSE(h.empty());
            ASSERT_EQ(h.size() % 2, 1u);
            double sum = 0.0;
            for (size_t i = 0; i < h.size(); ++i) {
                sum += h[i];
                EXPECT_EQ(h[i], h[h.size() - 1 - i]);
            }
            // The sum of the taps is the gain at zero frequency, so filtering leaves the level
            // unchanged.
            EXPECT_NEAR(sum, 1.0, 5e-4);
            EXPECT_NEAR(20.0 * std::log10(std::fabs(response(h, p))), -3.0, 0.2) << "at the -3 dB edge";
            // Stops at three quarters of the -3 dB edge, because nearer to it the response is
            // already falling.
            for (double f = 0.0; f < 0.75 * p; f += 0.01 * p)
                EXPECT_NEAR(response(h, f), 1.0, 0.02) << "pass band (0.17 dB) at " << f;
            // Capped at half the sample rate. Type 3 at 7.68 MHz would have its edge at 4.986 /
            // 7.68 = 0.649, so only the point 0.5 is tested there. The limit 0.0105 is about -39.6
            // dB, just looser than the nominal -40.
            const double stop = std::min(0.5, f40[type - 1] * 1e6 / rate);
            for (double f = stop; f <= 0.5; f += 0.002)
                EXPECT_LT(std::fabs(response(h, f)), 0.0105) << "stop band at " << f;
        }
    }
    std::vector<float> h;
    EXPECT_TRUE(RaisesError([&] { CKLTEBandlimitFilter::ForRate(7, 1e6, h); }, "Unknown bandwidth type.",
                            "CKLTEBandlimitFilter::ForRate"));
    EXPECT_TRUE(RaisesError([&] { CKLTEBandlimitFilter::ForRate(1, 0.0, h); }, "Invalid input sample rate.",
                            "CKLTEBandlimitFilter::ForRate"));
}

TEST(LtePN15, IsTheMaximalLengthSequence)
{
    // Two full periods and a little more, so that every bit of the first period can be compared
    // with the one 32767 places later.
    std::vector<uint8_t> bits(2 * 32767 + 10);
    MakePN15Bits(bits.data(), static_cast<int>(bits.size()));
    for (int i = 0; i < 14; ++i)
        EXPECT_EQ(bits[i], 0) << i;
    EXPECT_EQ(bits[14], 1);
    int ones = 0;
    for (int i = 0; i < 32767; ++i) {
        ASSERT_EQ(bits[i], bits[i + 32767]) << i;
        ones += bits[i];
    }
    // A 15-bit register passes through each of its 2^15 - 1 nonzero states once per period, which
    // gives 2^14 ones and one zero fewer.
    EXPECT_EQ(ones, 16384); // a maximal-length sequence of 15 bits
    // No shorter period: 32767 = 7 x 31 x 151.
    for (int p : {32767 / 7, 32767 / 31, 32767 / 151}) {
        // Any shorter period would divide 32767 and therefore also one of these three quotients,
        // 4681, 1057 and 217, so testing them excludes all shorter periods.
        bool same = true;
        for (int i = 0; i < 32767 && same; ++i)
            same = bits[i] == bits[i + p];
        EXPECT_FALSE(same) << p;
    }
}

TEST_F(LteTest, SymbolMapperFollowsTheStandardsConstellations)
{
    CKLTESymbolMapper mapper;
    EXPECT_TRUE(RaisesError([&] { mapper.SetModulationType(5); }, "Unknown modulation type."));
    // Bits at even positions of a symbol choose the real part and those at odd positions the
    // imaginary part. For 64QAM, 011011 splits into 0,1,1 for +7 and 1,0,1 for -1.
    const uint8_t bits[6] = {0, 1, 1, 0, 1, 1};
    struct Case {
        int type;
        double re, im;
    };
    // 36.211 tables 7.1.1-1 .. 7.1.4-1 for the first symbol of the bits.
    const Case cases[] = {{1, 1 / std::sqrt(2.0), 1 / std::sqrt(2.0)},
                          {2, 1 / std::sqrt(2.0), -1 / std::sqrt(2.0)},
                          {3, 3 / std::sqrt(10.0), -1 / std::sqrt(10.0)},  // 0110
                          {4, 7 / std::sqrt(42.0), -1 / std::sqrt(42.0)}}; // 011011
    for (const Case& c : cases) {
        mapper.SetModulationType(c.type);
        mapper.Encode(bits, 6);
        EXPECT_NEAR(mapper.symbols[0].re, c.re, 1e-6) << c.type;
        EXPECT_NEAR(mapper.symbols[0].im, c.im, 1e-6) << c.type;
        // Integer division on purpose: at four bits per symbol, 6 bits give one symbol and the
        // last two are left over without an error.
        EXPECT_EQ(mapper.numSymbols, 6 / CKLTESymbolMapper::GetBitsPerSymbol(c.type));
    }
    mapper.SetModulationType(4);
    // Five bits do not fill one 64QAM symbol, so the count comes to zero and is refused. The next
    // call passes the same count with a null pointer and gets the pointer error, so that check
    // comes first.
    EXPECT_TRUE(RaisesError([&] { mapper.Encode(bits, 5); }, "Invalid number of symbols to be created."));
    EXPECT_TRUE(RaisesError([&] { mapper.Encode(nullptr, 5); }, "Null pointer to input bits."));
}

TEST(LtePrecoder, IsTheNormalisedDftAndRefusesPartialBlocks)
{
    const int M = 72;
    std::vector<CKComplex> x(2 * M);
    // The phases differ from one block to the next, so a precoder that ran across the block
    // boundary or repeated the first block would fail.
    for (int i = 0; i < 2 * M; ++i)
        x[i] = CKComplex(static_cast<float>(std::cos(0.3 * i * i)), static_cast<float>(std::sin(0.7 * i)));
    CKLTETransformPrecoder p;
    p.Encode(x.data(), 2 * M, M);
    for (int b = 0; b < 2; ++b) {
        for (int k = 0; k < M; k += 7) {
            std::complex<double> z = 0.0;
            for (int i = 0; i < M; ++i)
                z += std::complex<double>(x[b * M + i].re, x[b * M + i].im) * std::polar(1.0, -2 * M_PI * i * k / M);
            // Scaling by 1 / sqrt(M) keeps the energy of a block the same before and after the
            // transform.
            z /= std::sqrt(static_cast<double>(M));
            EXPECT_NEAR(p.output[b * M + k].re, z.real(), 2e-4);
            EXPECT_NEAR(p.output[b * M + k].im, z.imag(), 2e-4);
        }
    }
    // 73 symbols do not divide into blocks of 72; the remainder is refused instead of being padded
    // or dropped.
    EXPECT_TRUE(RaisesError([&] { p.Encode(x.data(), M + 1, M); }, "Invalid number of input symbols.",
                            "CKLTETransformPrecoder::Encode"));
}

TEST_F(LteTest, SlotAndReferenceHaveTheStandardLayout)
{
    for (int cp : {1, 2}) {
        CKLTEInfo::Initialize(1, 2, cp);
        CKLTEPUSCHFrameGen gen;
        gen.Initialize();
        // One symbol of the slot carries the reference, and the others take two bits per
        // subcarrier (QPSK): 2 x 72 x 6 = 864 with the normal prefix, 2 x 72 x 5 = 720 with the
        // extended one.
        std::vector<uint8_t> bits(2 * 72 * (CKLTEInfo::symbolsPerSlot - 1));
        if (cp == 1) {
            EXPECT_EQ(bits.size(), 864u);
        }
        MakePN15Bits(bits.data(), static_cast<int>(bits.size()));
        gen.shapePulses = true;
        gen.Generate(bits.data(), static_cast<int>(bits.size()));
        // Half a millisecond at 30.72 MHz. With the normal prefix this is (160 + 2048) + 6 x (144
        // + 2048).
        ASSERT_EQ(gen.numSamples, 15360);
        float largest = 0.0f;
        for (int i = 0; i < gen.numSamples; ++i)
            largest = std::max({largest, std::fabs(gen.baseband[i].re), std::fabs(gen.baseband[i].im)});
        // The peak is taken over the real and imaginary parts separately, not over the magnitude,
        // and must be exactly 1.
        EXPECT_EQ(largest, 1.0f);

        CKLTEReference ref;
        ref.Compute();
        // One prefix plus 2048 useful samples: 144 + 2048 or 512 + 2048.
        EXPECT_EQ(ref.numPoints, cp == 1 ? 2192 : 2560);
        // The reference symbol follows three symbols with the normal prefix, 2208 + 2 x 2192 =
        // 6592, and two with the extended one, 2 x 2560 = 5120.
        EXPECT_EQ(CKLTEReference::FirstSample(), cp == 1 ? 6592 : 5120);
        EXPECT_EQ(ref.sampleRate, 30720000.0);
        // Exact equality, so the reference must carry the same scaling as the slot and not a
        // normalisation of its own.
        for (int i = 0; i < ref.numPoints; ++i)
            ASSERT_EQ(ref.data[i].re, gen.baseband[CKLTEReference::FirstSample() + i].re);
        // The prefix repeats the end of the symbol.
        const int cpLen = CKLTEInfo::cpOther;
        // Leaves out 20 samples at each end of the prefix so that its edges do not count; 104
        // samples remain with the normal prefix.
        EXPECT_GT(searchtest::CorrelationCoefficient(ref.data + 20, ref.data + 2048 + 20, cpLen - 40), 0.99);
    }
}

TEST_F(LteTest, DmrsSymbolCarriesTheStandardSequenceOnItsSubcarriers)
{
    LV_REQUIRE_SEARCH_FIXTURES();
    for (int bw : {1, 3, 6}) {
        // Covers 72, 300 and 1200 subcarriers.
        CKLTEInfo::Initialize(bw, 2, 1);
        const int M = CKLTEInfo::numSubcarriers;
        CKLTEReference ref;
        ref.Compute();
        // The useful part, shifted down by half a subcarrier (7.5 kHz = half a
        // bin of 2048 at 30.72 MHz), so that subcarrier k falls on a bin.
        std::vector<CKComplex> u(2048);
        for (int n = 0; n < 2048; ++n) {
            // Skipping cpOther samples drops the prefix and leaves exactly one transform length,
            // over which the subcarriers are orthogonal.
            const std::complex<double> z(ref.data[CKLTEInfo::cpOther + n].re, ref.data[CKLTEInfo::cpOther + n].im);
            const std::complex<double> s = z * std::polar(1.0, -M_PI * n / 2048.0);
            u[n] = CKComplex(static_cast<float>(s.real()), static_cast<float>(s.imag()));
        }
        CKFFT fft;
        fft.ComputeInPlace(u.data(), 2048, FFTDirection::Forward);
        double inside = 0.0, total = 0.0;
        std::vector<CKComplex> bins(static_cast<size_t>(M));
        for (int b = 0; b < 2048; ++b) {
            const double e = std::norm(std::complex<double>(u[b].re, u[b].im));
            total += e;
            const int k = b < 1024 ? b : b - 2048; // subcarrier k - M/2 + 1/2 ... as signed bin
            // The occupied bins lie around zero and are stored in ascending frequency. For M = 72
            // they run from -36 to 35, so bin 2012 goes to index 0 and bin 35 to index 71.
            if (k >= -M / 2 && k < M / 2) {
                inside += e;
                bins[static_cast<size_t>(k + M / 2)] = u[b];
            }
        }
        EXPECT_GE(inside / total, 0.99) << "M " << M;
        const std::vector<CKComplex> want = searchtest::ReadC64("dmrs_" + std::to_string(M) + ".c64");
        // Without stored data for this size only the energy check above applies.
        if (want.empty())
            continue;
        ASSERT_EQ(static_cast<int>(want.size()), M);
        EXPECT_GE(searchtest::CorrelationCoefficient(bins.data(), want.data(), M), 0.99) << "M " << M;
    }
}

TEST_F(LteTest, ReferenceNeedsInitializedParameters)
{
    // Zero blocks stands for parameters that were not set up. Compute() must refuse it, and the
    // fixture restores the value afterwards.
    CKLTEInfo::numRBs = 0;
    CKLTEReference ref;
    EXPECT_TRUE(RaisesError([&] { ref.Compute(); }, "Invalid number of resource blocks.",
                            "CKLTEReference::Compute"));
}

} // namespace
