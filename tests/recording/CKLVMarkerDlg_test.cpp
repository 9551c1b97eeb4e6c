// The Markers dialog on a headless GUI, on its own thread as the UI
// manager's, with the real data manager and a recording stand-in for the
// playback session.
#include "DataMgrRig.h"
#include "RecordingFixtures.h"

#include "framework/CKDialogType.h"
#include "recording/CKLVMarkerDlg.h"
#include "resources/LVResourceIds.h"
#include "signal/CKFileMarker.h"

namespace {

using lvtest::Fixture;
using lvtest::Served;
using namespace res;

// The dialog runs on its own thread, so the helpers read its state inside OnDlg. They fill a local
// variable by reference and return it right after, which works only because OnDlg waits for the
// lambda to finish.
class MarkerDlgTest : public lvtest::DialogTest {
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        // Without a host the pointer stays null, and the fatal assertion in SetUp keeps the test
        // body from running on it.
        dlg = host ? host->markers : nullptr;
        ASSERT_TRUE(dlg);
    }
    void Show()
    {
        OnDlg([&] { dlg->ShowWindow(true); });
    }
    std::vector<std::string> Rows()
    {
        std::vector<std::string> rows;
        OnDlg([&] { rows = dlg->GetItems(IDC_MARKER_LIST); });
        return rows;
    }
    std::string Count()
    {
        std::string text;
        OnDlg([&] { text = dlg->GetItemText(IDC_MARKER_COUNT); });
        return text;
    }
    // The user selects a row and, when the menu comes, chooses `command`.
    void Choose(int row, std::optional<int> command)
    {
        // The answer has to be queued before the selection, since the menu asks for it as soon as
        // the dialog handles the row.
        prompter.PushMenuChoice(command);
        ASSERT_TRUE(dlg->SimulateSelect(IDC_MARKER_LIST, row));
        // An empty call is a barrier: when it returns, the dialog's thread has worked through the
        // selection, so the caller can check the outcome at once.
        OnDlg([] {});
    }
    int Menus() const
    {
        int n = 0;
        for (const auto& c : prompter.Calls())
            n += c.kind == plat::ScriptedPrompter::Call::Menu ? 1 : 0;
        return n;
    }
    void Apply()
    {
        ASSERT_TRUE(dlg->SimulateClick(IDC_MARKER_APPLY));
        OnDlg([] {});
    }
    bool Visible()
    {
        bool visible = false;
        OnDlg([&] { visible = dlg->IsWindowVisible(); });
        return visible;
    }
    // The set requests the playback session got (its reset messages aside).
    std::vector<Served> PlaybackSets()
    {
        rig->playback.Sync();
        std::vector<Served> sets;
        for (const Served& s : rig->playback.Take())
            if (s.id == MsgSetParam)
                sets.push_back(s);
        return sets;
    }

    CKLVMarkerDlg* dlg = nullptr;
};

// Builds the expected form of one set request: the parameter id, a zero, then the value as text
// with a type letter in front, as in "b:0" or "d:0.016".
Served SetPlayback(int id, const std::string& value)
{
    return Served{MsgSetParam, id, 0, value};
}

TEST_F(MarkerDlgTest, AKiqRecordingListsItsMarkersWithSeparatedSampleNumbers)
{
    LV_REQUIRE_RECORDING_FIXTURES();
    rig->SelectFile(Fixture("dm/tone.kiq"));
    Show();
    // Three markers but four rows: the heading is row 0, so in Choose row n stands for marker n.
    EXPECT_EQ(Count(), "3");
    EXPECT_EQ(Rows(), (std::vector<std::string>{"Number\tSample\tDate\tTime",
                                                "1\t100\t05-Mar-2011\t09:04:07.250125000",
                                                "2\t50,000\t05-Mar-2011\t09:04:07.266125500",
                                                "3\t1,234,567\t05-Mar-2011\t09:04:07.645178000"}));
    OnDlg([&] {
        EXPECT_EQ(dlg->BuildSnapshot().controls[2].tabStops.size(), 1u) << "one tab stop";
    });

    // WARP markers have no time: empty date and time columns.
    rig->SelectFile(Fixture("warp_markers.whr"));
    // The window is already open, and selecting another file does not refill the list by itself
    // here; the refresh is asked for explicitly.
    OnDlg([&] { dlg->RefreshSettings(); });
    EXPECT_EQ(Rows(), (std::vector<std::string>{"Number\tSample\tDate\tTime", "1\t512\t\t", "2\t1,024\t\t",
                                                "3\t8,192\t\t"}));

    // A tiq recording has none; the heading row opens no menu.
    rig->SelectFile(Fixture("instrument.tiq"));
    OnDlg([&] { dlg->RefreshSettings(); });
    EXPECT_EQ(Rows(), std::vector<std::string>{"None found"});
    EXPECT_EQ(Count(), "0");
    // The queued answer is never used, because row 0 holds no marker.
    Choose(0, std::nullopt);
    EXPECT_EQ(Menus(), 0);
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(MarkerDlgTest, AStopBeforeTheStartIsRefusedAndNothingIsSet)
{
    LV_REQUIRE_RECORDING_FIXTURES();
    rig->SelectFile(Fixture("dm/tone.kiq"));
    Show();
    // Start at marker 2 (sample 50,000, 0.016 s) and stop at marker 1 (sample 100, 0.000032 s) put
    // the stop before the start.
    Choose(2, ID_MARKER_SET_PLAYBACK_START);
    Choose(1, ID_MARKER_SET_PLAYBACK_STOP);
    EXPECT_EQ(Menus(), 2);
    const auto menu = prompter.Calls().back().menu;
    ASSERT_EQ(menu.items.size(), 2u);
    EXPECT_EQ(menu.items[0].text, "Set Playback Start");
    EXPECT_EQ(menu.items[1].id, ID_MARKER_SET_PLAYBACK_STOP);
    ASSERT_TRUE(menu.at.has_value()) << "opened at the row";

    Apply();
    EXPECT_EQ(Boxes(), std::vector<std::string>{"CKLVMarkerDlg: Stop time must be greater than start time."});
    // Both times are compared before anything is sent, so a refusal leaves no half-applied range
    // behind.
    EXPECT_TRUE(PlaybackSets().empty());
    EXPECT_TRUE(Visible());
    OnDlg([&] {
        EXPECT_TRUE(dlg->GetStartMarker() && dlg->GetStopMarker()) << "the choices are kept";
    });
}

TEST_F(MarkerDlgTest, AStartAloneSetsTheStartAndAsksForNoRefresh)
{
    LV_REQUIRE_RECORDING_FIXTURES();
    rig->SelectFile(Fixture("dm/tone.kiq"));
    Show();
    Choose(2, ID_MARKER_SET_PLAYBACK_START);
    // Dismissing the menu on row 3 must leave the start at marker 2; the 0.016 below would differ
    // had row 3 replaced it.
    Choose(3, std::nullopt); // the menu dismissed: no choice
    Apply();
    // 50,000 samples at 3.125 MHz.
    EXPECT_EQ(PlaybackSets(), (std::vector<Served>{SetPlayback(35, "b:0"), SetPlayback(36, "d:0.016")}));
    // Waits for the host's queue first, so that a refresh message still under way would be seen.
    host->Sync();
    EXPECT_TRUE(host->Take().empty()) << "no refresh of the playback pages";
    EXPECT_FALSE(Visible());
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(MarkerDlgTest, StartAndStopSetBothAndRefreshThePlaybackPages)
{
    LV_REQUIRE_RECORDING_FIXTURES();
    rig->SelectFile(Fixture("dm/tone.kiq"));
    Show();
    Choose(1, ID_MARKER_SET_PLAYBACK_START);
    Choose(2, ID_MARKER_SET_PLAYBACK_STOP);
    Apply();
    // Each end is sent as a flag and then its time, the start before the stop. Sample 100 at 3.125
    // MHz gives 100 / 3,125,000 = 3.2e-05 s.
    EXPECT_EQ(PlaybackSets(), (std::vector<Served>{SetPlayback(35, "b:0"), SetPlayback(36, "d:3.2e-05"),
                                                   SetPlayback(37, "b:0"), SetPlayback(38, "d:0.016")}));
    host->Sync(); // the refresh message the dialog put into its own thread's queue
    EXPECT_EQ(host->Take(), (std::vector<Served>{
                                Served{MsgRefreshDialog, static_cast<intptr_t>(DialogType::PlaybackControl), 0, ""}}));
    EXPECT_FALSE(Visible());
    // A successful Apply drops both choices, unlike a refused one or Cancel.
    OnDlg([&] { EXPECT_FALSE(dlg->GetStartMarker() || dlg->GetStopMarker()); });
}

TEST_F(MarkerDlgTest, CancelKeepsTheChoicesUntilTheNextShowing)
{
    LV_REQUIRE_RECORDING_FIXTURES();
    rig->SelectFile(Fixture("dm/tone.kiq"));
    Show();
    Choose(1, ID_MARKER_SET_PLAYBACK_START);
    ASSERT_TRUE(dlg->SimulateClick(IDC_MARKER_CANCEL));
    OnDlg([&] {
        EXPECT_FALSE(dlg->IsWindowVisible());
        EXPECT_TRUE(dlg->GetStartMarker());
    });
    Show();
    OnDlg([&] { EXPECT_FALSE(dlg->GetStartMarker()) << "showing refreshes"; });
    EXPECT_TRUE(PlaybackSets().empty());

    // Without an input the refresh reports why and the list stays empty.
    rig->SelectFile("");
    OnDlg([&] { dlg->RefreshSettings(); });
    // The list is wholly empty here, without even the "None found" row that a readable file
    // without markers gets.
    EXPECT_TRUE(Rows().empty());
    EXPECT_EQ(Reported().back(), "No input file selected.");
}

} // namespace
