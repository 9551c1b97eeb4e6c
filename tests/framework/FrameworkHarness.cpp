/*
 * Puts a scripted GUI and prompter in place around each test, records or answers a worker's
 * messages, and gives tests files and folders to work with. The list of served messages is shared
 * between the handlers that append to it and the test that reads it, so both sides take lock_.
 */
#include "FrameworkHarness.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <vector>
#include <sys/stat.h>

namespace fwtest {

void GuiFixture::SetUp()
{
    plat::Gui::Install(&backend);
    plat::Prompter::Install(&prompter);
}

void GuiFixture::TearDown()
{
    plat::Prompter::Install(nullptr);
    plat::Gui::Uninstall();
    gRemoteClientConnected = false;
    CKError::ReleaseErrorLog();
    // These globals outlive the fixture; a pointer left set here would reach the next test in the
    // same process.
    CKUIThread::SetReadyNoticeTarget(nullptr);
    for (CKUIThread** p : {&gUIMgrThread, &gPlotMgrThread, &gSpgmMgrThread, &gViewSpgmMgrThread,
                           &gDataMgrThread, &gPlaybackSessionThread, &gSearchSessionThread,
                           &gExportSessionThread, &gSearchResultThread, &gRemoteMgrThread})
        *p = nullptr;
}

void TestWorker::Record(int32_t id, std::function<void(intptr_t, intptr_t)> also)
{
    HandleMessage(id, [this, id, also](intptr_t p1, intptr_t p2) {
        {
            // The inner block frees the lock before `also` runs, so `also` may call ServedMessages
            // without deadlocking, and finds this message already listed.
            std::lock_guard<std::mutex> hold(lock_);
            served_.push_back({id, p1, p2});
        }
        if (also)
            also(p1, p2);
    });
}

std::vector<Served> TestWorker::ServedMessages()
{
    std::lock_guard<std::mutex> hold(lock_);
    return served_;
}

void TestWorker::OnMsgGetParam(CKGetSetData& r)
{
    if (get)
        get(r);
    else
        CKUIThread::OnMsgGetParam(r);
}

void TestWorker::OnMsgSetParam(CKGetSetData& r)
{
    // Sync's marker stops here, so a test's `set` handler is not called for it.
    if (r.paramType == -1)
        return; // Sync
    if (set)
        set(r);
    else
        CKUIThread::OnMsgSetParam(r);
}

void TestWorker::OnMsgSetParamNoWait(CKGetSetData& r)
{
    if (noWait)
        noWait(r);
    else
        CKUIThread::OnMsgSetParamNoWait(r);
}

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    // A file that cannot be opened yields an empty string, just as an empty file does.
    ss << in.rdbuf();
    return ss.str();
}

bool FileExists(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

std::string MakeTempDir()
{
    // The folders go when the test program ends, so thousands of runs leave
    // nothing behind in the temporary folder.
    static struct Made {
        std::mutex lock;
        std::vector<std::string> folders;
        ~Made()
        {
            // The error_code overload reports failure without throwing, which would end the
            // program from a destructor.
            std::error_code ec;
            for (const std::string& folder : folders)
                std::filesystem::remove_all(folder, ec);
        }
    } made;
    std::string pattern = ::testing::TempDir() + "lv_fw_XXXXXX";
    // mkdtemp replaces the six X's in place, so pattern then holds the real folder name; on
    // failure nothing is registered.
    if (!mkdtemp(pattern.data()))
        return std::string();
    std::lock_guard<std::mutex> hold(made.lock);
    made.folders.push_back(pattern);
    return pattern;
}

} // namespace fwtest
