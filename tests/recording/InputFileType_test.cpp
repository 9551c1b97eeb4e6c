/*
 * Checks how recording names map to an input type, singly and as a pair, and how base names and
 * last path components are cut from them. The tests pass plain strings and create no files, so the
 * paths need not exist. They share no state and can run in any order.
 */
#include "recording/InputFileType.h"
#include "recording/CKKIQFile.h"

#include <gtest/gtest.h>

namespace {

// Order matters where two endings fit: "rec.bin.txt" also ends in ".txt", so the AgilentBin ending
// has to be tried before Text. Letter case is ignored, as "rec.Kiq" and "rec.CSV" show.
TEST(InputFileTypeTest, TypeFollowsTheLastPathComponentInTestOrder)
{
    struct Case {
        const char* name;
        InputFileType type;
    };
    const Case cases[] = {
        {"/data/rec.kiq", InputFileType::KIQ},
        {"/data/rec.Kiq", InputFileType::KIQ},
        {"/data/REC_I.KIQ", InputFileType::KIQ},
        // The ending decides, not a mark further in.
        {"/data/rec.kiq.txt", InputFileType::Text},
        {"/data/run.kiq.v2.bin", InputFileType::AgilentBin},
        {"/data/run.kiq.v2.bin.txt", InputFileType::AgilentBin},
        {"/data/cap.kiq_I.kiq", InputFileType::KIQ},
        {"/data/UPPER.v1.BIN.TXT", InputFileType::AgilentBin},
        {"/data/UPPER.v1.WHR", InputFileType::WARP},
        {"/data/rec.tiq.csv", InputFileType::Text},
        {"/data/rec.bin.bak", InputFileType::Unknown},
        {"/data/my.binary.file.dat", InputFileType::Unknown},
        {"/data/rec.kiqx", InputFileType::Unknown},
        {"/data/rec.tiq", InputFileType::TIQ},
        {"/data/rec.whr", InputFileType::WARP},
        {"/data/rec.WDF", InputFileType::WARP},
        {"/data/rec.bin", InputFileType::AgilentBin},
        {"/data/rec.bin.txt", InputFileType::AgilentBin}, // not text
        {"/data/rec.txt", InputFileType::Text},
        {"/data/rec.CSV", InputFileType::Text},
        {"/data/rec.dat", InputFileType::Unknown},
        {"rec", InputFileType::Unknown},
        {"", InputFileType::Unknown},
        // Folders never decide.
        {"/data/data.bin/rec.txt", InputFileType::Text},
        {"/data/run.kiq/rec.tiq", InputFileType::TIQ},
        {"/data/x.tiq/rec.csv", InputFileType::Text},
        {"/data/run.v2/rec.dat", InputFileType::Unknown},
        {"/data/rec.txt/", InputFileType::Unknown},
        {"/data.kiq/notes", InputFileType::Unknown},
    };
    // EXPECT_EQ carries on after a mismatch, so one run reports each bad row, and the streamed
    // name tells which row it was.
    for (const Case& c : cases)
        EXPECT_EQ(InputFileTypeOfName(c.name), c.type) << c.name;
    EXPECT_EQ(InputFileTypeOfName(nullptr), InputFileType::Unknown);
}

TEST(InputFileTypeTest, SeparatePairsMustBothBeKiqNames)
{
    EXPECT_EQ(InputFileTypeOfPair("/d/a_I.kiq", "/d/a_Q.KIQ"), InputFileType::KIQ);
    EXPECT_EQ(InputFileTypeOfPair("/d/a.tiq", "/d/a_Q.kiq"), InputFileType::Unknown);
    // The second name fails although its folder ends in ".kiq", because its last component is
    // "a_Q.txt".
    EXPECT_EQ(InputFileTypeOfPair("/d/a_I.kiq", "/x.kiq/a_Q.txt"), InputFileType::Unknown);
    EXPECT_EQ(InputFileTypeOfPair(nullptr, "/d/a_Q.kiq"), InputFileType::Unknown);
}

TEST(InputFileTypeTest, PairBaseNamesLoseTheEndingOfThePairElseTheLastExtension)
{
    // ".bin.txt" comes off as one ending; cutting just the last extension would leave
    // "/data/rec.bin".
    EXPECT_EQ(CKRecordingName::PairBaseName("/data/rec.bin.txt"), "/data/rec");
    EXPECT_EQ(CKRecordingName::PairBaseName("/data/rec"), "/data/rec");
    EXPECT_EQ(CKRecordingName::PairBaseName("/data/run.v2/rec.whr"), "/data/run.v2/rec");
    // The only dot belongs to the folder, so nothing is cut. A search for the last dot in the
    // whole path would give "/data/run".
    EXPECT_EQ(CKRecordingName::PairBaseName("/data/run.v2/rec"), "/data/run.v2/rec");
    EXPECT_EQ(CKRecordingName::PairBaseName("rec.a.b"), "rec.a");
    EXPECT_EQ(CKRecordingName::PairBaseName(""), "");
}

TEST(InputFileTypeTest, KiqNameTestIgnoresFolders)
{
    EXPECT_TRUE(CKKIQFile::IsKIQFile("/data/rec.kIQ"));
    EXPECT_FALSE(CKKIQFile::IsKIQFile("/data/run.kiq/rec.tiq"));
    EXPECT_FALSE(CKKIQFile::IsKIQFile(nullptr));
    EXPECT_EQ(CKRecordingName::LastComponent("/a/b/c.kiq"), "c.kiq");
    EXPECT_EQ(CKRecordingName::LastComponent("c.kiq"), "c.kiq");
    // A trailing slash leaves an empty last component, in line with "/data/rec.txt/" being Unknown
    // in the table above.
    EXPECT_EQ(CKRecordingName::LastComponent("/a/"), "");
}

} // namespace
