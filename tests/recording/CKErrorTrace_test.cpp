// Errors leave a reader's method with its name on the call stack, a failed
// allocation of the library as the error with code 1.

#include "recording/CKErrorTrace.h"

#include <gtest/gtest.h>

#include <memory>
#include <new>

namespace {

TEST(CKErrorTraceTest, ErrorsLeaveWithTheMethodsName)
{
    struct Case {
        const char* what;
        void (*raise)();
        int code;
        const char* message;
        const char* callStack;
    };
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
            error.reset(e);
        }
        ASSERT_TRUE(error) << c.what;
        EXPECT_EQ(error->code, c.code) << c.what;
        EXPECT_STREQ(error->GetMessage(), c.message) << c.what;
        EXPECT_STREQ(error->GetCallStack(), c.callStack) << c.what;
    }
    EXPECT_EQ(CKTraced("CKTIQFile::ReadFromFile", [] { return 7; }), 7);
}

} // namespace
