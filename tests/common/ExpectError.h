#pragma once
// Runs a call that must raise a CKError and checks its message and that the
// call stack names the given method. The error is deleted.

#include "framework/CKError.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace lvtest {

inline ::testing::AssertionResult RaisesError(const std::function<void()>& call,
                                              const std::string& message,
                                              const std::string& method = std::string())
{
    try {
        call();
    } catch (CKError* raw) {
        std::unique_ptr<CKError> e(raw);
        std::string got = e->GetMessage() ? e->GetMessage() : "(null)";
        std::string stack = e->GetCallStack() ? e->GetCallStack() : "";
        if (got != message)
            return ::testing::AssertionFailure() << "message \"" << got << "\", wanted \""
                                                 << message << "\"";
        if (!method.empty() && stack.find(method + "\n") == std::string::npos)
            return ::testing::AssertionFailure() << "call stack \"" << stack << "\" lacks "
                                                 << method;
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "no error raised, wanted \"" << message << "\"";
}

} // namespace lvtest
