// What the user reads when a recording's save fails for a real reason: a
// plot's samples saved as a kiq pair, and an export's files. Into a folder
// the user may not write (tried as uid 65534: root writes anywhere) each
// names the file and the system's reason; on a full disk (a small tmpfs
// filled to its last block) the kiq writer fails naming the file and why.
// (An export onto a full disk: CKLVExportSession_test.)
#include "common/FileFaults.h"
#include "common/TempFolder.h"

#include "recording/CKExportFiles.h"
#include "recording/CKKIQFile.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

lvtest::FaultWriter KiqWriter()
{
    return {"a plot's samples as kiq", "s_I.kiq", lvtest::Raising([](const std::string& path) {
                std::vector<float> samples(1000, 0.25f);
                CKKIQFile writer;
                writer.Set(static_cast<int>(samples.size()), samples.data(), 1e6, 0.0);
                writer.WriteToFile(path.c_str());
            }),
            "Error opening output file \"", "Error writing the header to kiq file \""};
}

TEST(RecordingSaveFaultTest, AFolderTheUserMayNotWriteIsNamedWithItsReason)
{
    lvtest::TempFolder dir;
    lvtest::ExpectEachNamesAFolderTheUserMayNotWrite(
        dir.path, {KiqWriter(), {"an export's file", "e.tiq", lvtest::Raising([](const std::string& path) {
                                     CKExportFiles files;
                                     files.Begin({path});
                                 }),
                                 "Error opening output file \"", ""}});
}

TEST(RecordingSaveFaultTest, AFullDiskIsNamedWithItsReasonAndLeavesNothing)
{
    lvtest::TempFolder dir;
    lvtest::ExpectEachNamesAFullDisk(dir.path, {KiqWriter()});
}

} // namespace
