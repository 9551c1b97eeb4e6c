// A generated kiq pair played through the real data manager and playback
// threads, with display threads that count what they get.
//
// The pair: 600,000 samples at 1 MHz of a complex tone. As in the in-memory
// runs, the block is 1839 samples, the increment is set to 500 samples, and
// the range ends at sample 599,999: 1197 blocks, at 0, 500, ..., 598,000.

#include "PlaybackHarness.h"
#include "common/TempFolder.h"

#include "framework/CKSessionStatus.h"
#include "framework/CKSettingsMessage.h"

#include "playback/CKLVPlotMgrWndw.h"
#include "playback/CKLVSpgmMgrWndw.h"
#include "plots/CKPlotType.h"
#include "recording/CKKIQFile.h"
#include "recording/CKLVDataMgr.h"
#include "recording/CKLVDataMgrThread.h"

#include <cmath>
#include <filesystem>

namespace {

constexpr int kPoints = 600000;
constexpr int64_t kRangeEnd = kPoints - 1;
constexpr int64_t kBlock = 1839;
constexpr int64_t kStep = 500;
constexpr int kNewData = 1;

constexpr int kFreqPoints = 65;

// The tone lies on the fourth spectrum point above the centre: the automatic
// limits are the file's span around its centre, 64 steps wide.
double ToneOffset()
{
    double span = 0.0;
    CKKIQFile::SampleRateToSpan(span, 1e6);
    return 4 * span / (kFreqPoints - 1);
}

void WriteChannel(const std::string& name, bool iChannel)
{
    std::vector<float> v(kPoints);
    for (int n = 0; n < kPoints; ++n) {
        const double phase = 2 * M_PI * ToneOffset() * n / 1e6;
        v[n] = static_cast<float>(0.5 * (iChannel ? std::cos(phase) : std::sin(phase)));
    }
    CKKIQFile kiq;
    kiq.Set(kPoints, v.data(), 1e6, 0.0);
    kiq.isIFile = iChannel ? 1 : 0;
    kiq.centerFreq = 915e6;
    kiq.WriteToFile(name.c_str());
}

// Block starts from the blocks' start times (s): the samples they begin at.
std::vector<int64_t> Starts(const std::vector<pbtest::CountingDisplay::Delivery>& deliveries)
{
    std::vector<int64_t> out;
    for (const auto& d : deliveries)
        out.push_back(std::llround(d.startTime * 1e6));
    return out;
}

std::vector<int64_t> Positions(int64_t first, int64_t step, int count)
{
    std::vector<int64_t> out;
    for (int i = 0; i < count; ++i)
        out.push_back(first + i * step);
    return out;
}

class PlaybackKiqTest : public pbtest::PlaybackFixture {
protected:
    void SetUp() override
    {
        pbtest::PlaybackFixture::SetUp();
        iName = dir.File("tone_I.kiq");
        qName = dir.File("tone_Q.kiq");
        WriteChannel(iName, true);
        WriteChannel(qName, false);
    }

    // The pair becomes the input: the data manager tells the session.
    void Open()
    {
        StartAll(true, &dm);
        dm.SetParam(iName.c_str(), static_cast<int>(DataMgrParam::InputFile), 0);
        Set(PlaybackParam::AutoTimeIncrement, false);
        SetDouble(PlaybackParam::TimeIncrement, 0.0005);
        Set(PlaybackParam::AutoNumFreqPoints, false);
        Set(PlaybackParam::NumFreqPoints, kFreqPoints);
    }

    std::vector<int64_t> Blocks() { return Starts(plots.Deliveries(kNewData, PlotCurrentTimeDomain)); }

    lvtest::TempFolder dir;
    std::string iName, qName;
    CKLVDataMgrThread dm{nullptr};
};

TEST_F(PlaybackKiqTest, APairPlaysToTheEndForwardAndInReverse)
{
    Open();
    EXPECT_EQ(Session().sampleRate, 1e6);
    EXPECT_EQ(Session().stopTime, kRangeEnd / 1e6);

    Post(MsgSessionStart, 1);
    ASSERT_TRUE(WaitForIdle());
    const int blocks = static_cast<int>((kRangeEnd - kBlock) / kStep + 1);
    EXPECT_EQ(Blocks(), Positions(0, kStep, blocks));
    EXPECT_EQ(plots.CountOf(kNewData, PlotCurrentSpectrum), blocks);
    EXPECT_EQ(spgm.CountOf(SpgmMgrParamNewDataForward, PlotScrollingSpectrogram), blocks);

    // The tone stands out at its frequency in every spectrum.
    const CKCSpectrumArray* last = Session().GetSpectrum().output;
    ASSERT_NE(last, nullptr);
    EXPECT_NEAR(last->GetMagdBmAtFreq(915e6 + ToneOffset()), 20 * std::log10(0.5) + 10, 0.1);
    EXPECT_LT(last->GetMagdBmAtFreq(915e6 - ToneOffset()), -60.0f);

    plots.Clear();
    spgm.Clear();
    Post(MsgSessionStart, 2);
    ASSERT_TRUE(WaitForIdle());
    EXPECT_EQ(Blocks(), Positions(kRangeEnd - kBlock, -kStep, blocks));
    EXPECT_EQ(spgm.CountOf(SpgmMgrParamNewDataReverse, PlotScrollingSpectrogram), blocks);
    EXPECT_TRUE(Reported().empty());
}

TEST_F(PlaybackKiqTest, APairCutShortWhilePlayingPlaysToItsRealEnd)
{
    Open();
    Post(MsgSessionStart, 1);
    // Still within the first chunk (501 blocks).
    ASSERT_TRUE(WaitFor([&] { return plots.CountOf(kNewData, PlotCurrentTimeDomain) >= 20; }));
    Post(MsgSessionPause, 1);
    ASSERT_TRUE(WaitForPause());
    // Both files lose their second half; the information read at the start
    // of the run still says 600,000 samples.
    const int64_t kept = 300000;
    for (const std::string& name : {iName, qName})
        std::filesystem::resize_file(name, CKKIQFile::kHeaderSize + 2 * kept);
    Post(MsgSessionPause, 0, 0);
    ASSERT_TRUE(WaitForIdle());
    EXPECT_EQ(Blocks(), Positions(0, kStep, static_cast<int>((kept - kBlock) / kStep + 1)));
    EXPECT_TRUE(Reported().empty());
}

// File > Preset while the pair plays: the data manager closes the recording
// before the playback thread hears of the preset, and the run's next read
// finds no input. The run ends there as the preset would end it, and no
// error is reported: nothing went wrong that the user did not ask for.
TEST_F(PlaybackKiqTest, ARecordingClosedUnderARunningPlayEndsItWithoutAnError)
{
    Open();
    Post(MsgSessionStart, 1);
    // Within the first chunk (501 blocks): the next read comes later.
    ASSERT_TRUE(WaitFor([&] { return plots.CountOf(kNewData, PlotCurrentTimeDomain) >= 20; }));
    Post(MsgSessionPause, 1);
    ASSERT_TRUE(WaitForPause());
    const std::string factory = dir.File("factory.config");
    lvtest::WriteWholeFile(factory, "DataManager:Use separate IQ files = 0\n");
    ASSERT_TRUE(CKSettingsMessage::Post(&dm, MsgPreset, factory));
    lvtest::SyncWith(dm);
    ASSERT_FALSE(dm.GetDataMgr()->IsFileSelected());
    Post(MsgSessionPause, 0, 0);
    ASSERT_TRUE(WaitForIdle());
    EXPECT_GE(Blocks().size(), 20u) << "the blocks of the chunk read before";
    EXPECT_EQ(Status(), static_cast<int>(StatusIdle));
    EXPECT_EQ(Reported(), std::vector<std::string>{});
}

} // namespace
