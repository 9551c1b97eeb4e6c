#pragma once
// The spectrogram manager's worker thread. It makes its manager, with the
// "3D Plots" frame and its windows, when it starts and lets the windows go on
// its own thread when it ends. After a new spectrum it posts itself the
// redraw of that plot, so serving a spectrum never waits for a drawing.
//
// The redraws are paced: one waits in the queue per plot at a time, and it
// steps back behind spectra the feed has queued since (a few times at most,
// so the picture still moves). Playback hands spectra over in batches of
// up to a hundred and more; drawn one by one, a batch would keep the thread
// drawing pictures no one sees while playback's own requests wait behind
// them. Every spectrum still goes into the raster; only the painting is
// coalesced.

#include "playback/CKLVDisplayMgrThread.h"
#include "playback/CKLVSpgmMgrWndw.h"

class CKLVSpgmMgrThread : public CKLVDisplayMgrThread<CKLVSpgmMgrWndw> {
public:
    CKLVSpgmMgrThread();
    ~CKLVSpgmMgrThread() override;

    // Null until the thread has started and made it.
    CKLVSpgmMgrWndw* GetSpgmMgr() const { return GetEngine(); }

protected:
    void OnMsgSetParam(CKGetSetData& record) override;
    void ExitInstance() override;

private:
    // param2 of the redraws this thread posts itself; any other
    // MsgPlotDrawPlot draws at once.
    static constexpr intptr_t kPacedDraw = 1;
    static constexpr int kMaxDeferrals = 8;
    struct DrawState {
        bool dirty = false;
        bool posted = false;
        int deferrals = 0;
    };

    DrawState* DrawStateOf(int plot);
    void RequestDraw(int plot);
    void ServeDraw(int plot, bool paced);

    DrawState scrolling_, persistence_;
};
