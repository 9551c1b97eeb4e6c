#include "framework/CKSettingsSave.h"

#include "framework/CKAppState.h"
#include "framework/CKError.h"
#include "framework/CKSettingsMessage.h"
#include "framework/CKUIThread.h"
#include "platform/RegularFile.h"

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>

struct CKSettingsSave::Shared {
    plat::FileReplacement file;
    std::mutex lock;
    std::condition_variable endedSignal;
    // The poster's own share: held until it waits or lets the save go, so
    // that a save whose threads all end before the wait begins is still told
    // once, by the waiter, and never also by the last thread.
    int outstanding = 1;
    bool failed = false;
    bool givenUp = false;
    bool awaited = false;
    bool ended = false;
    std::string error; // why the file was not replaced; empty once it was
    bool written = false; // ... though the lines are in it
    // The first message a thread raised, and every thread's error with its
    // trail: the details under the one report of the save.
    std::string threadMessage;
    std::string threadDetails;

    // One share less; the last one ends the save. Any thread.
    void Release(bool served, std::unique_ptr<CKError> threadError = nullptr)
    {
        std::unique_lock<std::mutex> hold(lock);
        failed = failed || !served;
        if (threadError)
            Note(*threadError);
        if (--outstanding > 0)
            return;
        if (failed || givenUp) {
            file.Abandon();
            error = givenUp ? kNoAnswerText : NotSavedText();
        } else if (!file.Commit()) {
            const int reason = errno;
            error = std::strerror(reason) + file.RoomWords(reason);
            switch (file.LastOutcome()) {
            case plat::FileReplacement::Outcome::Replaced:
                // The lines are in the file; only its sync failed after.
                written = true;
                break;
            case plat::FileReplacement::Outcome::Mixed:
                error += ", and the file may be partly written.";
                break;
            case plat::FileReplacement::Outcome::Untouched:
                error += ", and the file is left as it was.";
                break;
            }
        }
        ended = true;
        // One report for the whole save, whichever threads failed: from the
        // waiter when there is one, else from here. A save given up has
        // been told by its waiter already.
        const bool report = !error.empty() && !awaited && !givenUp;
        std::unique_ptr<CKError> told(report ? MakeError("CKSettingsSave::Release") : nullptr);
        hold.unlock();
        endedSignal.notify_all();
        if (told)
            told.release()->ReportAndDelete();
    }

    // Call with lock held.
    void Note(const CKError& threadError)
    {
        const std::string message = threadError.message ? *threadError.message : std::string();
        if (threadMessage.empty())
            threadMessage = message;
        threadDetails += message + "\n" + (threadError.callStack ? *threadError.callStack : std::string());
    }

    // Call with lock held. Why a thread failed, in its own words when it
    // raised an error.
    std::string NotSavedText() const
    {
        if (threadMessage.empty())
            return kNotSavedText;
        std::string why = threadMessage;
        while (!why.empty() && (why.back() == '.' || why.back() == ' '))
            why.pop_back();
        return why + ", and the file is left as it was.";
    }

    // Call with lock held.
    std::string Text() const
    {
        if (written)
            return "The settings are in \"" + target + "\", but may not survive a power cut: " + error + ".";
        return "The settings were not saved to \"" + target + "\": " + error;
    }

    // The save's error, the threads' own under it. Call with lock held.
    CKError* MakeError(const char* trail) const
    {
        auto* e = new CKError(Text().c_str(), trail);
        if (!threadDetails.empty())
            e->SetCallStack((std::string(trail) + "\n" + threadDetails).c_str());
        return e;
    }

    std::string target;
};

CKSettingsSave::CKSettingsSave(const std::string& target) : shared_(std::make_shared<Shared>())
{
    shared_->target = target;
    try {
        CKAppState::ScopedFile pinned(target);
        CKAppState::BeginReplacement(shared_->file);
    } catch (CKError* e) {
        e->AddFunctionName("CKSettingsSave::CKSettingsSave");
        throw;
    }
}

CKSettingsSave::~CKSettingsSave()
{
    // Never posted: given up. Posted and not waited for: the threads end it
    // (or this does, when they are through already), and it is told there.
    if (!released_)
        shared_->Release(posted_);
}

const std::string& CKSettingsSave::Target() const
{
    return shared_->target;
}

std::vector<CKUIThread*> CKSettingsSave::Receivers()
{
    std::vector<CKUIThread*> receivers;
    for (CKUIThread* w : {gPlaybackSessionThread, gDataMgrThread, gRemoteMgrThread, gSearchSessionThread,
                          gSpgmMgrThread, gPlotMgrThread, gViewSpgmMgrThread, gExportSessionThread})
        if (w)
            receivers.push_back(w);
    return receivers;
}

void CKSettingsSave::Post(const std::vector<CKUIThread*>& receivers)
{
    if (posted_)
        return;
    posted_ = true;
    try {
        for (CKUIThread* w : receivers) {
            if (!w)
                continue;
            {
                std::lock_guard<std::mutex> hold(shared_->lock);
                ++shared_->outstanding;
            }
            std::shared_ptr<Shared> shared = shared_;
            // A refused message is disposed of at once, which fails the save.
            // The message keeps the save, and with it the file, alive.
            w->PutMessage(CKSettingsMessage::MakePart(
                MsgSaveSettings, shared_->target, shared_->target, &shared_->file,
                [shared](bool served, std::unique_ptr<CKError> error) { shared->Release(served, std::move(error)); }));
        }
    } catch (CKError* e) {
        // The error raised here tells the save's failure: the save's end
        // tells nothing more.
        {
            std::lock_guard<std::mutex> hold(shared_->lock);
            shared_->awaited = true;
        }
        e->AddFunctionName("CKSettingsSave::Post");
        throw;
    }
}

void CKSettingsSave::SaveStartupSettings(const std::vector<CKUIThread*>& receivers)
{
    try {
        CKAppState::SetFileNameToStartupSettings();
        CKSettingsSave(CKAppState::GetFileName()).Post(receivers);
    } catch (CKError* e) {
        e->AddFunctionName("CKSettingsSave::SaveStartupSettings");
        throw;
    }
}

void CKSettingsSave::Wait(int timeoutMs)
{
    {
        std::lock_guard<std::mutex> hold(shared_->lock);
        shared_->awaited = true;
    }
    // From here the waiter tells the end, whoever brings it about.
    if (!released_) {
        released_ = true;
        shared_->Release(posted_);
    }
    std::unique_lock<std::mutex> hold(shared_->lock);
    const auto ended = [this] { return shared_->ended; };
    if (timeoutMs > 0) {
        if (!shared_->endedSignal.wait_for(hold, std::chrono::milliseconds(timeoutMs), ended)) {
            shared_->givenUp = true;
            shared_->error = kNoAnswerText;
        }
    } else {
        shared_->endedSignal.wait(hold, ended);
    }
    if (!shared_->error.empty())
        throw shared_->MakeError("CKSettingsSave::Wait");
}
