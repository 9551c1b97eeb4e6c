// Errors leave a reader's method with its name on the call stack, a failed
// allocation of the library as the error with code 1; a dialog's handler
// reports its error and goes no further.

#include "recording/CKErrorTrace.h"

#include "common/ShellHarness.h"
#include "recording/CKReported.h"

#include <gtest/gtest.h>

#include <memory>
#include <new>

namespace {

TEST(CKErrorTraceTest, ErrorsLeaveWithTheMethodsName)
{
    // The callables are plain function pointers, which works because the lambdas in the table
    // capture nothing.
    struct Case {
        const char* what;
        void (*raise)();
        int code;
        const char* message;
        const char* callStack;
    };
    // The call stack lists the innermost method first: CKTraced adds its name after those already
    // there. A bad_alloc arrives with no names, so only the traced one is listed.
    const Case cases[] = {
        {"own error", [] { throw new CKError("Error reading from tiq file.", "CKTextLineReader::Next"); }, 0,
         "Error reading from tiq file.", "CKTextLineReader::Next\nCKTIQFile::ReadFromFile\n"},
        {"failed allocation", [] { throw std::bad_alloc(); }, ErrorCode::AllocatingMemory,
         "Error allocating memory.", "CKTIQFile::ReadFromFile\n"},
    };
    for (const Case& c : cases) {
        std::unique_ptr<CKError> error;
        try {
            CKTraced("CKTIQFile::ReadFromFile", c.raise);
        } catch (CKError* e) {
            // Errors are thrown as pointers, so whoever catches one owns it and must delete it.
            error.reset(e);
        }
        ASSERT_TRUE(error) << c.what;
        EXPECT_EQ(error->code, c.code) << c.what;
        EXPECT_STREQ(error->GetMessage(), c.message) << c.what;
        EXPECT_STREQ(error->GetCallStack(), c.callStack) << c.what;
    }
    // Without an error, the result of the callable is passed through.
    EXPECT_EQ(CKTraced("CKTIQFile::ReadFromFile", [] { return 7; }), 7);
}

class CKReportedTest : public lvtest::ShellTest {};

TEST_F(CKReportedTest, AHandlersErrorIsReportedOnceAndGoesNoFurther)
{
    int steps = 0;
    // The second increment stands after the throw, so a count of 1 shows that the handler was left
    // there, while the error did not leave CKReported.
    CKReported("CKLVInputDlg::OnApplyButton", [&] {
        ++steps;
        throw new CKError("No input file selected.", "CKLVDataMgr::SetFileName");
        ++steps;
    });
    EXPECT_EQ(steps, 1);
    EXPECT_EQ(Reported(), std::vector<std::string>{"No input file selected."});
    CKReported("CKLVInputDlg::OnApplyButton", [&] { ++steps; });
    EXPECT_EQ(steps, 2);
    // The list of reports keeps the first message, so a size of 1 means that the second call added
    // none.
    EXPECT_EQ(Reported().size(), 1u) << "nothing raised, nothing shown";
}

} // namespace
