// A recording exported to each format the program reads back, through the
// real export and data manager threads as Export and the Input dialog do,
// reopens with the sample rate, centre frequency and span that its file was
// written with. The recording: a kiq pair of 1.5625 MS/s at 100 MHz, whose
// span in the kiq span table is 1 MHz. A .tiq read back with a span of
// 40 MHz (the analyser's acquisition bandwidth that the writer puts into its
// header at every rate up to 50 MHz), so that its displays spanned 80 to
// 120 MHz with the signal a sliver in the middle.
#include "DataMgrRig.h"
#include "common/ShellHarness.h"
#include "common/TempFolder.h"

#include "recording/CKFileInfo.h"
#include "recording/CKKIQFile.h"
#include "recording/CKLVExportSessionThread.h"

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

using lvtest::DataMgrRig;

constexpr int kPoints = 20000;
constexpr double kRate = 1562500.0;
constexpr double kCentre = 100e6;
constexpr double kTableSpan = 1e6; // the kiq span table's row of 1.5625 MS/s

struct Output {
    const char* suffix;
    int textLayout; // 0: a binary format; else the text layout it is opened with
    // What the format holds: a centre frequency and a span of its own, or
    // neither (then the reader gives 0 and the rate, as for any such file).
    bool holdsCentreAndSpan;
    double rateTolerance; // relative
};

const Output kOutputs[] = {
    {".kiq", 0, true, 0.0},
    {".tiq", 0, true, 0.0},
    // XDelta is written with ten significant digits.
    {".bin", 0, true, 1e-9},
    // The WARP header holds the rate alone (a whole number of hertz).
    {".wdf", 0, false, 0.0},
    // The tab text holds its times with nine significant digits and no
    // frequency at all.
    {"_tab.txt", 4, false, 1e-8},
};

class ExportRoundTripTest : public lvtest::ExportRigTest {
protected:
    lvtest::TempFolder dir;
};

TEST_F(ExportRoundTripTest, EveryFormatReopensWithTheRateCentreAndSpanItWasWrittenWith)
{
    std::vector<float> re(kPoints), im(kPoints);
    for (int k = 0; k < kPoints; ++k) {
        // A tone 100 kHz above the centre.
        const double phase = 2 * M_PI * 100e3 * k / kRate;
        re[k] = static_cast<float>(0.5 * std::cos(phase));
        im[k] = static_cast<float>(0.5 * std::sin(phase));
    }
    for (int channel = 0; channel < 2; ++channel) {
        CKKIQFile f;
        f.Set(kPoints, channel == 0 ? re.data() : im.data(), kRate, 0.0);
        f.centerFreq = kCentre;
        f.isIFile = channel == 0 ? 1 : 0;
        f.WriteToFile(dir.File(channel == 0 ? "in_I.kiq" : "in_Q.kiq").c_str());
    }
    const std::string input = dir.File("in.kiq");
    rig->SelectFile(input);
    {
        std::unique_ptr<CKFileInfo> in = rig->FileInfo();
        ASSERT_TRUE(in);
        ASSERT_EQ(in->sampleRate, kRate);
        ASSERT_EQ(in->centerFreq, kCentre);
        ASSERT_EQ(in->span, kTableSpan);
    }

    for (const Output& o : kOutputs) {
        SCOPED_TRACE(o.suffix);
        const std::string name = dir.File(std::string("out") + o.suffix);
        const std::size_t before = Reported().size();
        lvtest::ExportWholeInput(exporter, name, false, 120000);
        ASSERT_EQ(Reported().size(), before) << Reported().back();

        if (o.textLayout != 0)
            rig->Set(DataMgrParam::TextDataFormat, o.textLayout);
        rig->SelectFile(name);
        std::unique_ptr<CKFileInfo> back = rig->FileInfo();
        ASSERT_TRUE(back);
        EXPECT_EQ(back->numPoints, kPoints);
        EXPECT_NEAR(back->sampleRate, kRate, kRate * o.rateTolerance);
        if (o.holdsCentreAndSpan) {
            EXPECT_EQ(back->centerFreq, kCentre);
            EXPECT_NEAR(back->span, kTableSpan, 0.5) << "Hz";
        } else {
            EXPECT_EQ(back->centerFreq, 0.0);
            EXPECT_EQ(back->span, back->sampleRate);
        }
        EXPECT_LE(back->span, back->sampleRate) << "no recording holds a band wider than its rate";
        EXPECT_EQ(Reported().size(), before) << Reported().back();
        rig->SelectFile(input);
    }
}

} // namespace
