// What the user reads when a write of the framework fails for a real reason:
// the error details a box offers to write, and a setting appended to a
// settings file. Into a folder the user may not write (tried as uid 65534:
// root writes anywhere) each names the file and the system's reason; on a
// full disk (a small tmpfs filled to its last block) the write fails naming
// the file and why.
#include "common/FileFaults.h"
#include "common/TempFolder.h"

#include "framework/CKAppState.h"
#include "framework/CKError.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<lvtest::FaultWriter> Writers()
{
    const std::string detailsBox = "The error details could not be written to the file \"";
    auto details = [detailsBox](const std::string& path) {
        CKError error("boom");
        std::string why;
        if (error.WriteToFile(path.c_str(), false, &why))
            return std::string();
        return detailsBox + path + "\": " + why + ".";
    };
    auto setting = [](const std::string& path) {
        CKAppState::ScopedFile file(path);
        CKAppState::SetValue("Test:a setting", 1);
    };
    return {
        {"error details", "details.txt", details, detailsBox, detailsBox},
        {"a setting", "s.config", lvtest::Raising(setting), "Error opening state file \"",
         "Error writing to state file \""},
    };
}

TEST(FrameworkSaveFaultTest, AFolderTheUserMayNotWriteIsNamedWithItsReason)
{
    lvtest::TempFolder dir;
    lvtest::ExpectEachNamesAFolderTheUserMayNotWrite(dir.path, Writers());
}

TEST(FrameworkSaveFaultTest, AFullDiskIsNamedWithItsReason)
{
    lvtest::TempFolder dir;
    // Neither replaces a file whole: the file begun stays, empty.
    lvtest::ExpectEachNamesAFullDisk(dir.path, Writers(), lvtest::Leaves::TheFileBegun);
}

} // namespace
