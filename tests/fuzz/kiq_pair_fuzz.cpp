// A kiq recording as playback reads it: the I and Q files through the pair
// reader (one reader for several reads, as the data manager keeps it), block
// by block, with the I file's time origin. The Q file is the I file's bytes,
// or them with the samples shortened or changed, so the pair's own checks are
// reached too. The I parts must be what the one-channel reader reads.

#include "FuzzSupport.h"
#include "HeaderNumbers.h"

#include "recording/CKKIQFile.h"
#include "recording/CKKIQPairReader.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cmath>
#include <optional>
#include <vector>

namespace {

CKReadOptions Options(FuzzedDataProvider& in)
{
    CKReadOptions o;
    o.partialRead = in.ConsumeBool();
    o.skipByPoints = in.ConsumeBool();
    o.skipByTime = in.ConsumeBool();
    o.readByPoints = in.ConsumeBool();
    o.readByTime = in.ConsumeBool();
    o.skipPoints = in.ConsumeIntegralInRange<int64_t>(-2, 5000);
    o.readPoints = in.ConsumeIntegralInRange<int32_t>(-2, 5000);
    o.skipTime = in.ConsumeFloatingPoint<double>();
    o.readTime = in.ConsumeFloatingPoint<double>();
    return o;
}

bool Close(float a, float b)
{
    return a == b || std::fabs(a - b) <= 1e-5f * std::max(std::fabs(a), std::fabs(b));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    FuzzedDataProvider in(data, size);
    const int qKind = in.ConsumeIntegralInRange<int>(0, 3);
    const CKReadOptions reads[2] = {Options(in), Options(in)};
    const std::vector<uint8_t> iBytes = in.ConsumeRemainingBytes<uint8_t>();

    std::vector<uint8_t> qBytes = iBytes;
    if (qKind == 1 && qBytes.size() > 2)
        qBytes.resize(qBytes.size() - 2); // one sample fewer
    else if (qKind == 2)
        for (std::size_t k = CKKIQFile::kHeaderSize; k < qBytes.size(); ++k)
            qBytes[k] = static_cast<uint8_t>(~qBytes[k]);
    const std::string iName = lvfuzz::WriteScratchFile("pair_I.kiq", iBytes.data(), iBytes.size());
    const std::string qName = lvfuzz::WriteScratchFile("pair_Q.kiq", qBytes.data(), qBytes.size());

    CKKIQPairReader pair;
    for (const CKReadOptions& options : reads) {
        CKCArrayTD block;
        CKKIQPairReader::Facts facts;
        if (!lvfuzz::Attempt([&] { facts = pair.Read(iName, qName, options, block); })) {
            LV_FUZZ_CHECK(block.numPoints == 0);
            continue;
        }
        if (facts.status == KIQHeaderStatus::NoRateNoSpan)
            continue;
        LV_FUZZ_CHECK(std::isfinite(facts.sampleRate) && facts.sampleRate > 0.0);
        LV_FUZZ_CHECK(block.numPoints >= 0 && block.numPoints <= facts.pointsInFile);
        LV_FUZZ_CHECK(std::isfinite(block.startTime) && block.startTime >= 0.0);
        if (!options.partialRead)
            LV_FUZZ_CHECK(block.numPoints == facts.pointsInFile && facts.endOfFile);
        // A header read as complete (both files carry the I file's header)
        // took its rate and centre from their fields read whole.
        if (facts.status == KIQHeaderStatus::Complete) {
            using K = CKKIQFile;
            const lvfuzz::KiqText text(iBytes.data(), iBytes.size());
            std::optional<double> centre = text.Number(K::kFieldCenterFreq, K::kWidthCenterFreq, "CENTER FREQ", true);
            if (!centre)
                centre = text.Number(K::kFieldCenterFreq, K::kWidthCenterFreq, "CENTER FREQUENCY", true);
            const std::optional<double> rate =
                text.Number(K::kFieldSampleRate, K::kWidthSampleRate, "SAMPLE RATE", false);
            LV_FUZZ_CHECK(rate && *rate == facts.sampleRate);
            LV_FUZZ_CHECK(centre && *centre == facts.centerFreq);
            LV_FUZZ_CHECK(text.Number(K::kFieldSpan, K::kWidthSpan, "SPAN", true).has_value());
            LV_FUZZ_CHECK(text.Float(K::kFieldScaleFactor, K::kWidthScaleFactor, "SCF").has_value());
        }

        // The same block of the I file alone.
        CKKIQFile single;
        static_cast<CKReadOptions&>(single) = options;
        KIQHeaderStatus status = KIQHeaderStatus::Complete;
        if (lvfuzz::Attempt([&] { status = single.ReadFromFile(iName.c_str()); }) &&
            status != KIQHeaderStatus::NoRateNoSpan) {
            LV_FUZZ_CHECK(single.numPoints == block.numPoints);
            for (int k = 0; k < block.numPoints; ++k)
                LV_FUZZ_CHECK(Close(block.data[k].re, single.data[k]));
        }

        // The time origin is the one the I file's information gives: none,
        // or a moment of the calendar.
        CKDateTime origin;
        CKFileInfo info;
        if (lvfuzz::Attempt([&] { origin = pair.FileTimeOrigin(iName); }) &&
            lvfuzz::Attempt([&] { CKKIQFile::GetFileInfo(iName.c_str(), &info); })) {
            LV_FUZZ_CHECK(origin.Format() == info.timeOrigin.Format());
            LV_FUZZ_CHECK(origin.IsZero() || (origin.date.IsValid() && origin.time.hour >= 0 &&
                                              origin.time.hour <= 23 && origin.time.minute >= 0 &&
                                              origin.time.minute <= 59 && origin.time.seconds >= 0.0 &&
                                              origin.time.seconds < 60.0));
        }
    }
    // A new input closes the pair; the next read opens both again.
    pair.Close();
    CKCArrayTD again;
    lvfuzz::Attempt([&] { pair.Read(iName, qName, reads[0], again); });
    return 0;
}
