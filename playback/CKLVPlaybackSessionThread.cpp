#include "playback/CKLVPlaybackSessionThread.h"

namespace {
constexpr intptr_t kPlayTimeOverview = 3;
// Steps one continue may run back to back while nothing else waits (a
// message that comes ends the run of steps at once): four to a block, as
// many blocks as the biggest batch of hand-offs to a display, which goes
// out whole at the latest when the run of steps ends.
constexpr int kStepsPerContinue = 4 * CKLVDisplayFeed<CKCArrayTD>::kEntries / 2;
} // namespace

CKLVPlaybackSessionThread::CKLVPlaybackSessionThread() : CKEngineThread("CKLVPlaybackSessionThread")
{
    HandleMessage(MsgResetForNewFile, [this](intptr_t keep, intptr_t) { OnMsgResetForNewFile(keep); });
    HandleMessage(MsgSessionStart, [this](intptr_t kind, intptr_t) {
        GetSession()->paused = false;
        OnMsgSessionStart(kind);
    });
    HandleMessage(MsgSessionStop, [this](intptr_t, intptr_t) { OnMsgSessionStop(); });
    HandleMessage(MsgSessionPause, [this](intptr_t pause, intptr_t dir) { OnMsgSessionPause(pause, dir); });
    HandleMessage(MsgSessionContinue, [this](intptr_t, intptr_t) { OnMsgSessionContinue(); });
}

CKLVPlaybackSessionThread::~CKLVPlaybackSessionThread()
{
    // Its handlers are this class's: the thread ends first.
    StopThread();
}

void CKLVPlaybackSessionThread::OnMsgSetParamNoWait(CKGetSetData& record)
{
    // The base frees the record whether this succeeds or raises; a raised
    // error is reported by the idle step.
    WithTrail("OnMsgSetParamNoWait", [&] { GetSession()->SetParamNoWait(&record); });
}

void CKLVPlaybackSessionThread::OnMsgResetForNewFile(intptr_t keepSettings)
{
    WithTrail("OnMsgResetForNewFile", [&] { GetSession()->ResetForNewFile(keepSettings != 0); });
}

void CKLVPlaybackSessionThread::RemoveQueued(int32_t id)
{
    while (IsMessageInQueue(id, true)) {
    }
}

void CKLVPlaybackSessionThread::PostContinue()
{
    // A post to the own queue never waits.
    PutMessage(MsgSessionContinue, 0, 0);
}

void CKLVPlaybackSessionThread::OnMsgSessionStart(intptr_t kind)
{
    WithTrail("OnMsgSessionStart", [&] {
        RemoveQueued(MsgSessionStart);
        RemoveQueued(MsgSessionContinue);
        CKLVPlaybackSession& session = *GetSession();
        if (kind == kPlayTimeOverview) {
            session.BeginTimeOverview();
        } else if (!session.timeOverviewMode) {
            session.SetPlaybackDirection(static_cast<int>(kind));
        }
        const bool starts = kind == kPlayTimeOverview || !session.timeOverviewMode;
        if (starts && MajorState(session.status) == StatusIdle)
            session.SetStatus(StatusStart);
        PostContinue();
    });
}

void CKLVPlaybackSessionThread::OnMsgSessionStop()
{
    GetSession()->stopRequested = true;
}

void CKLVPlaybackSessionThread::OnMsgSessionPause(intptr_t pause, intptr_t resumeDirection)
{
    WithTrail("OnMsgSessionPause", [&] {
        CKLVPlaybackSession& session = *GetSession();
        session.paused = pause == 1;
        if (session.paused)
            return;
        if (resumeDirection == kPlayTimeOverview) {
            session.BeginTimeOverview();
        } else if (session.timeOverviewMode) {
            PostContinue();
            return;
        } else if (resumeDirection == 1 || resumeDirection == 2) {
            session.SetPlaybackDirection(static_cast<int>(resumeDirection));
        }
        // Play resumes with its direction. A pause whose run has ended since
        // (a new recording, a recall) has nothing to resume: Play starts a
        // run, as it does when nothing is paused.
        const bool play = resumeDirection == 1 || resumeDirection == 2;
        if (session.status == StatusIdle && (session.replayPending || play))
            session.SetStatus(StatusStart);
        PostContinue();
    });
}

void CKLVPlaybackSessionThread::OnMsgSessionContinue()
{
    WithTrail("OnMsgSessionContinue", [&] {
        RemoveQueued(MsgSessionContinue);
        CKLVPlaybackSession& session = *GetSession();
        // The next step runs at once only while no other message waits, so
        // whatever arrives is still served before the next step, as if each
        // step had posted its own continue.
        bool more = false;
        try {
            for (int step = 1;; ++step) {
                if (!session.Execute() || MajorState(session.status) == StatusIdle)
                    break;
                if (step == kStepsPerContinue || Count() > 0) {
                    more = true;
                    break;
                }
            }
        } catch (...) {
            // The step's error is the one reported; what it handed out still goes.
            try {
                session.FlushDisplays();
            } catch (CKError* e) {
                delete e;
            }
            throw;
        }
        // Whatever is served next comes after the blocks handed out so far.
        session.FlushDisplays();
        if (more)
            PostContinue();
    });
}
