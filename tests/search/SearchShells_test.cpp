#include "common/ShellHarness.h"
#include "common/TempFolder.h"

#include "framework/CKSettingsMessage.h"
#include "search/CKLVSearchResultThread.h"
#include "search/CKLVSearchSessionThread.h"
#include "search/CKSearchResultType.h"
#include "search/CKWaveformSearchResultList.h"

#include <memory>
#include <string>

namespace {

using lvtest::Raised;
using lvtest::SyncWith;

class SearchShellTest : public lvtest::ShellTest {};

TEST_F(SearchShellTest, TheResultThreadTakesInWhatASearchDelivers)
{
    CKLVSearchResultThread results;
    ASSERT_TRUE(results.StartThread());
    results.PutMessage(MsgSearchResultReset, SearchResultWaveform, 0);
    results.PutMessage(MsgSearchResultShowWindow, SearchResultWaveform, 1);
    CKWaveformSearchResultList list;
    list.AddItem(WaveformSearchResult{95.0f, 0.0, 0.25});
    list.AddItem(WaveformSearchResult{91.0f, 0.0, 0.5});
    results.SetParam(static_cast<void*>(&list), SearchResultParamNewResults, SearchResultWaveform);
    results.SetParam(static_cast<void*>(&list), SearchResultParamNewResults, SearchResultWaveform);
    results.SetParam(7, SearchResultParamNumResults, SearchResultPulse);
    results.SetParam(static_cast<int>(SearchResultParamSearchRBW), 0, 2500.0);
    results.PutMessage(MsgSearchResultSortResult, SearchResultWaveform, 0);
    results.PutMessage(MsgSearchResultShowResult, SearchResultPulse, 0);
    auto name = std::make_unique<std::string>("results.wavsrch");
    results.PutMessage(CKQueueMessage(MsgSearchResultSaveResult, SearchResultWaveform,
                                      reinterpret_cast<intptr_t>(name.release()),
                                      &CKQueueMessage::DeleteParam2<std::string>));
    SyncWith(results);
    EXPECT_TRUE(Reported().empty());

    const auto waveform = results.GetKept(SearchResultWaveform);
    EXPECT_EQ(waveform.resets, 1);
    EXPECT_TRUE(waveform.shown);
    EXPECT_EQ(waveform.newResults, 4);
    EXPECT_TRUE(waveform.finished);
    EXPECT_EQ(results.GetKept(SearchResultPulse).numResults, 7);
    EXPECT_TRUE(results.GetKept(SearchResultPulse).finished);
    double rbw = 0;
    results.GetParam(rbw, SearchResultParamSearchRBW, 0);
    EXPECT_EQ(rbw, 2500.0);

    // A reset empties its type again; wrong values are refused.
    results.PutMessage(MsgSearchResultReset, SearchResultWaveform, 0);
    SyncWith(results);
    EXPECT_EQ(results.GetKept(SearchResultWaveform).newResults, 0);
    EXPECT_EQ(results.GetKept(SearchResultWaveform).resets, 2);
    EXPECT_EQ(Raised([&] { results.SetParam(static_cast<int>(SearchResultParamSearchRBW), 0, 0.0); }).first,
              "Invalid search RBW.");
    EXPECT_EQ(Raised([&] { results.SetParam(1, SearchResultParamNumResults, 9); }).first,
              "Unknown search result type.");
    bool b = false;
    EXPECT_EQ(Raised([&] { results.GetParam(b, 1, 0); }).first, "Unknown parameter type.");
    // It keeps no settings.
    results.PutMessage(MsgSaveSettings);
    SyncWith(results);
    EXPECT_EQ(Reported().back(), "Unhandled message in thread queue.");
}

TEST_F(SearchShellTest, TheSearchSessionThreadServesSettingsAndItsParameters)
{
    lvtest::TempFolder dir;
    const std::string file = dir.File("s.config");
    lvtest::WriteWholeFile(file, "Search:Pulse:Threshold power dBm = -61.5\n");
    CKLVSearchSessionThread search;
    ASSERT_TRUE(search.StartThread());
    EXPECT_TRUE(CKSettingsMessage::Post(&search, MsgRecallSettings, file));
    SyncWith(search);
    EXPECT_TRUE(Reported().empty());

    CKUIThread* saved = gSearchSessionThread;
    gSearchSessionThread = &search;
    float threshold = 0;
    CKUIThread::GetParam(threshold, static_cast<int>(SearchParam::PulseThreshold));
    EXPECT_EQ(threshold, -61.5f);
    auto [message, stack] = Raised([&] { CKUIThread::GetParam(threshold, 0x0A); });
    gSearchSessionThread = saved;
    EXPECT_EQ(message, "Unknown parameter type.");
    EXPECT_EQ(stack, "CKLVSearchSession::GetParam\nCKLVSearchSessionThread::OnMsgGetParam\nCKUIThread::GetParam\n");
    bool done = false;
    search.GetParam(done, static_cast<int>(SearchParam::Done), 0);
    EXPECT_TRUE(done);
    // It has no pause.
    search.PutMessage(MsgSessionPause, 1, 0);
    SyncWith(search);
    EXPECT_EQ(Reported(), std::vector<std::string>{"Unhandled message in thread queue."});
}

} // namespace
