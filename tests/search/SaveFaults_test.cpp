// What the user reads when a save of search results fails for a real reason:
// the carrier results saved as text (".carsrch"), the pulse results as a
// binary copy (".binpulsrch"), the standard and waveform lists (".stdsrch",
// ".wavsrch"). Into a folder the user may not write (tried as uid 65534:
// root writes anywhere) each names the file and the system's reason; on a
// full disk (a small tmpfs filled to its last block) the write fails naming
// the file and why, and leaves no file of its own behind.
#include "SearchTestSupport.h"

#include "common/FileFaults.h"
#include "common/TempFolder.h"

#include "search/CKCarrierSearchResultFile.h"
#include "search/CKPulseSearchResultFile.h"
#include "search/CKStandardSearchResultList.h"
#include "search/CKWaveformSearchResultList.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using searchtest::Carrier;
using searchtest::Pulse;

class SearchSaveFaultTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        carriers.SetFileName(dir.File("work.bincarsrch"));
        CKCarrierSearchResultList c;
        c.AddItem(Carrier(1e6, 0.5));
        c.AddItem(Carrier(2e6, 0.75));
        carriers.WriteList(c);
        pulses.SetFileName(dir.File("work.binpulsrch"));
        CKPulseSearchResultList p;
        p.AddItem(Pulse(-3, 0.25));
        pulses.WriteList(p);
        StandardSearchResult s;
        s.carrierFrequency = 1e9;
        s.standard = 1;
        standards.AddItem(s);
        WaveformSearchResult w;
        w.shiftFrequency = 1.5e6;
        waveforms.AddItem(w);
        // The working files are read by the user too.
        for (const char* name : {"work.bincarsrch", "work.binpulsrch"})
            ASSERT_EQ(::chmod(dir.File(name).c_str(), 0644), 0);
    }

    std::vector<lvtest::FaultWriter> Writers()
    {
        auto row = [](const char* what, const char* file, const char* kind, const char* written,
                          std::function<void(const std::string&)> save) {
            return lvtest::FaultWriter{what, file, lvtest::Raising(std::move(save)),
                                       std::string("Error creating ") + kind + " search file\n \"",
                                       std::string("Error writing to ") + written + " \""};
        };
        return {
            row("carrier results as text", "r.carsrch", "carrier", "carrier search results file",
                [this](const std::string& path) { carriers.WriteToTextFile(path.c_str()); }),
            row("pulse results as a binary copy", "r.binpulsrch", "pulse", "pulse search results file",
                [this](const std::string& path) { pulses.WriteToBinaryFile(path.c_str()); }),
            row("standard results", "r.stdsrch", "standard", "standard search file",
                [this](const std::string& path) { standards.WriteToFile(path.c_str()); }),
            row("waveform results", "r.wavsrch", "waveform", "waveform search file",
                [this](const std::string& path) { waveforms.WriteToFile(path.c_str()); }),
        };
    }

    lvtest::TempFolder dir;
    CKCarrierSearchResultFile carriers;
    CKPulseSearchResultFile pulses;
    CKStandardSearchResultList standards;
    CKWaveformSearchResultList waveforms;
};

TEST_F(SearchSaveFaultTest, AFolderTheUserMayNotWriteIsNamedWithItsReason)
{
    lvtest::ExpectEachNamesAFolderTheUserMayNotWrite(dir.path, Writers());
}

TEST_F(SearchSaveFaultTest, AFullDiskIsNamedWithItsReasonAndLeavesNothing)
{
    lvtest::ExpectEachNamesAFullDisk(dir.path, Writers());
}

} // namespace
