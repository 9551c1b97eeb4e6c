/*
 * Checks how an error object holds a code, an optional message and an optional call stack, and how
 * these come out again in a copy, a formatted record and a file. A text that was never set reads
 * back as a null pointer, not as an empty string, and the formatted record puts a fixed phrase in
 * its place. Only the last test touches the disk; the others compare objects and strings in
 * memory.
 */
#include "framework/CKError.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

struct CodeCase {
    int code;
    const char* expected;
};

static_assert(ErrorCode::None == 0 && ErrorCode::AllocatingMemory == 1 &&
                  ErrorCode::MathLibrary == 2 && ErrorCode::NullInputData == 3,
              "codes travel as plain numbers");

TEST(CKErrorTest, SetCodeSetsTheTableMessage)
{
    // 7 lies above and -1 below the codes asserted earlier, so the fallback text is checked on
    // both sides of the table.
    const CodeCase cases[] = {
        {ErrorCode::AllocatingMemory, "Error allocating memory."},
        {ErrorCode::MathLibrary, "Error in vector math library routine."},
        {ErrorCode::NullInputData, "Null pointer to input data."},
        {7, "Unknown error."},
        {-1, "Unknown error."},
    };
    for (const auto& c : cases) {
        CKError e(c.code);
        EXPECT_EQ(e.code, c.code);
        ASSERT_NE(e.GetMessage(), nullptr);
        EXPECT_STREQ(e.GetMessage(), c.expected) << "code " << c.code;
        EXPECT_EQ(e.GetCallStack(), nullptr);
    }
}

TEST(CKErrorTest, CodeZeroKeepsAnExistingMessage)
{
    CKError e("Invalid start time.");
    e.SetCode(ErrorCode::None);
    EXPECT_STREQ(e.GetMessage(), "Invalid start time.");
}

TEST(CKErrorTest, CallStackCollectsNamesInnermostFirst)
{
    CKError e("Unknown parameter type.", "CKLVDataMgr::SetParam");
    e.AddFunctionName("CKUIThread::SetParam");
    // A null name adds nothing, not even a blank line: the stack still holds just two entries,
    // each ended by its own newline.
    e.AddFunctionName(nullptr);
    EXPECT_STREQ(e.GetCallStack(), "CKLVDataMgr::SetParam\nCKUIThread::SetParam\n");

    // An error may start without a message, and the first name added must still be able to open
    // its stack.
    CKError bare(static_cast<const char*>(nullptr));
    bare.AddFunctionName("A::B");
    EXPECT_STREQ(bare.GetCallStack(), "A::B\n");
}

TEST(CKErrorTest, CloneCopiesPresenceAndAbsence)
{
    CKError empty(static_cast<const char*>(nullptr));
    std::unique_ptr<CKError> c1(empty.Clone());
    EXPECT_EQ(c1->GetMessage(), nullptr);
    EXPECT_EQ(c1->GetCallStack(), nullptr);

    // Built from a code, the error takes its message from the table, so the copy has three parts
    // to carry over: number, text and stack.
    CKError full(2, "X::Y");
    std::unique_ptr<CKError> c2(full.Clone());
    EXPECT_EQ(c2->code, 2);
    EXPECT_STREQ(c2->GetMessage(), "Error in vector math library routine.");
    EXPECT_STREQ(c2->GetCallStack(), "X::Y\n");
}

TEST(CKErrorTest, RecordUsesNoneSpecifiedForMissingParts)
{
    CKError e(static_cast<const char*>(nullptr));
    EXPECT_EQ(FormatErrorRecord(e, "10-12-2026 14:05"),
              "Time: 10-12-2026 14:05\nError: None specified\nCall Stack: None specified\n\n\n");
    e.SetMessage("Unknown parameter type.");
    e.AddFunctionName("CKLVDataMgr::SetParam");
    e.AddFunctionName("CKUIThread::SetParam");
    // A real stack brings its own closing newline, so this record ends in four newlines, against
    // three after "None specified".
    EXPECT_EQ(FormatErrorRecord(e, "t"),
              "Time: t\nError: Unknown parameter type.\nCall Stack: CKLVDataMgr::SetParam\n"
              "CKUIThread::SetParam\n\n\n\n");
}

TEST(CKErrorTest, WriteToFileOverwritesOrAppends)
{
    // Per process: other test runs on the machine use the same temp folder.
    std::string path = ::testing::TempDir() + "/ckerror_write_test_" + std::to_string(getpid()) + ".txt";
    std::remove(path.c_str());
    CKError e("boom", "A::B");
    ASSERT_TRUE(e.WriteToFile(path.c_str(), false));
    ASSERT_TRUE(e.WriteToFile(path.c_str(), true));
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    std::string text = ss.str();
    // The time differs from run to run, so only its label is compared, at position 0.
    EXPECT_EQ(text.rfind("Time: ", 0), 0u);
    std::size_t first = text.find("Error: boom\nCall Stack: A::B\n\n\n\n");
    ASSERT_NE(first, std::string::npos);
    // Starting one character past the first hit skips that record, so a match proves that the
    // second write was appended.
    EXPECT_NE(text.find("Error: boom", first + 1), std::string::npos);

    ASSERT_TRUE(e.WriteToFile(path.c_str(), false));
    std::ifstream again(path);
    std::stringstream s2;
    s2 << again.rdbuf();
    EXPECT_EQ(s2.str().find("Error: boom", s2.str().find("Error: boom") + 1), std::string::npos);
    // A folder that does not exist and a null path are both answered with false, not with a raised
    // error.
    EXPECT_FALSE(e.WriteToFile("/nonexistent-dir/x.txt", false));
    EXPECT_FALSE(e.WriteToFile(nullptr, false));
    std::remove(path.c_str());
}

} // namespace
