#pragma once
// Helpers of the signal tests: catching the heap errors the containers throw
// and checking code, text and the whole call stack; making an allocation fail.

#include "common/CountAllocations.h"
#include "framework/CKError.h"
#include "signal/CKSignalAlloc.h"

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <memory>
#include <string>

namespace sigtest {

// The error the call raised (owned), or null when it raised none.
inline std::unique_ptr<CKError> Caught(const std::function<void()>& call)
{
    try {
        call();
    } catch (CKError* e) {
        return std::unique_ptr<CKError>(e);
    }
    return nullptr;
}

// The call stack text the given names make, innermost first.
inline std::string Trail(std::initializer_list<const char*> names)
{
    std::string s;
    for (const char* n : names) {
        s += n;
        s += '\n';
    }
    return s;
}

// The call raises an error with this code, this text and exactly this call
// stack. A null text is not compared.
inline ::testing::AssertionResult Raises(const std::function<void()>& call, int code,
                                         const char* text, const std::string& trail)
{
    std::unique_ptr<CKError> e = Caught(call);
    if (!e)
        return ::testing::AssertionFailure() << "no error raised";
    const std::string got = e->GetMessage() ? e->GetMessage() : "(null)";
    const std::string stack = e->GetCallStack() ? e->GetCallStack() : "";
    if (e->code != code)
        return ::testing::AssertionFailure() << "code " << e->code << ", wanted " << code
                                             << " (\"" << got << "\")";
    if (text && got != text)
        return ::testing::AssertionFailure() << "message \"" << got << "\", wanted \"" << text
                                             << "\"";
    if (stack != trail)
        return ::testing::AssertionFailure() << "call stack \"" << stack << "\", wanted \""
                                             << trail << "\"";
    return ::testing::AssertionSuccess();
}

// The n-th allocation of the containers on this thread (counting from 1)
// fails while the object lives.
class FailAllocation {
public:
    explicit FailAllocation(int n) { cksignal::gFailAllocationAfter = n; }
    ~FailAllocation() { cksignal::gFailAllocationAfter = 0; }
    FailAllocation(const FailAllocation&) = delete;
    FailAllocation& operator=(const FailAllocation&) = delete;
    // True once the failing allocation has happened.
    static bool Spent() { return cksignal::gFailAllocationAfter == 0; }
};

using lvtest::AllocationsOf;

} // namespace sigtest
