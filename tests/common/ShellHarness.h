#pragma once
// For the tests of the worker threads' engine shells: a scripted prompter
// that sees the errors a worker reports, and helpers that run a request and
// return what it raised.

#include "framework/CKError.h"
#include "framework/CKUIThread.h"
#include "platform/Prompter.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace lvtest {

class ShellTest : public ::testing::Test {
protected:
    void SetUp() override { plat::Prompter::Install(&prompter); }
    void TearDown() override { plat::Prompter::Install(nullptr); }

    // The messages of the error boxes reported so far.
    std::vector<std::string> Reported() const
    {
        std::vector<std::string> out;
        for (const auto& c : prompter.Calls()) {
            if (c.kind != plat::ScriptedPrompter::Call::Box)
                continue;
            std::string text = c.box.text;
            std::size_t cut = text.find("\n\n");
            out.push_back(cut == std::string::npos ? text : text.substr(0, cut));
        }
        return out;
    }

    plat::ScriptedPrompter prompter;
};

// The message and call stack a call raised, or "(none)".
inline std::pair<std::string, std::string> Raised(const std::function<void()>& call)
{
    try {
        call();
    } catch (CKError* e) {
        std::pair<std::string, std::string> out(e->GetMessage() ? e->GetMessage() : "",
                                                e->GetCallStack() ? e->GetCallStack() : "");
        delete e;
        return out;
    }
    return {"(none)", ""};
}

// A waiting request that only travels behind the messages put before it:
// when it returns (with its error), the worker has served them.
inline void SyncWith(CKUIThread& worker)
{
    Raised([&] { worker.SetParam(true, -1000, 0); });
}

} // namespace lvtest
