#pragma once
// Shared by the framework tests: the test thread acts as the GUI thread (a
// TestBackend), prompts are answered by a ScriptedPrompter, and TestWorker is a
// worker whose answers the test supplies.

#include "framework/CKError.h"
#include "framework/CKUIThread.h"
#include "platform/Gui.h"
#include "platform/Prompter.h"

#include <gtest/gtest.h>

#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace fwtest {

class GuiFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    plat::TestBackend backend;
    plat::ScriptedPrompter prompter;
};

struct Served {
    int32_t id;
    intptr_t param1;
    intptr_t param2;
    bool operator==(const Served& o) const
    {
        return id == o.id && param1 == o.param1 && param2 == o.param2;
    }
};

class TestWorker : public CKUIThread {
public:
    explicit TestWorker(const char* name = "TestWorker") : CKUIThread(name) {}
    ~TestWorker() override { StopThread(); }

    // Set before StartThread.
    std::function<bool()> init;
    std::function<void(CKGetSetData&)> get;
    std::function<void(CKGetSetData&)> set;
    std::function<void(CKGetSetData&)> noWait;

    // Serves `id` by recording it (and running `also`, when given).
    void Record(int32_t id, std::function<void(intptr_t, intptr_t)> also = nullptr);
    void On(int32_t id, Handler handler) { HandleMessage(id, std::move(handler)); }
    // Runs each time the queue is found empty; `againMs` as HandleQueueIdle's
    // handler returns it.
    void OnQuiet(std::function<void()> handler, int againMs = -1)
    {
        HandleQueueIdle([handler = std::move(handler), againMs] {
            handler();
            return againMs;
        });
    }
    std::vector<Served> ServedMessages();
    // Returns once every message put before it has been served: a set request
    // (parameter -1) travels behind them.
    void Sync() { SetParam(true, -1, 0); }

protected:
    bool InitInstance() override { return init ? init() : true; }
    void OnMsgGetParam(CKGetSetData& r) override;
    void OnMsgSetParam(CKGetSetData& r) override;
    void OnMsgSetParamNoWait(CKGetSetData& r) override;

private:
    std::mutex lock_;
    std::vector<Served> served_;
};

std::string ReadFile(const std::string& path);
bool FileExists(const std::string& path);
// A fresh folder for this test's files.
std::string MakeTempDir();

} // namespace fwtest
