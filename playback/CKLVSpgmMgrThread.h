#pragma once
// The spectrogram manager's worker thread. It makes its manager, with the
// "3D Plots" frame and its windows, when it starts and lets the windows go on
// its own thread when it ends. After a new spectrum it posts itself the
// redraw of that plot, so serving a spectrum never waits for a drawing.
//
// The redraws are paced: one waits in the queue per plot at a time, and
// while spectra the feed queued since wait behind it, it steps back behind
// them until the last drawing is kMinDrawGap old, or as old as that drawing
// took (so drawing takes half the thread at most, and the picture still
// moves while spectra keep coming). Playback hands spectra over in batches
// of up to a hundred and more; drawn one by one, a batch would keep the
// thread drawing pictures no one sees while playback's own requests wait
// behind them. Every spectrum still goes into the raster; only the painting
// is coalesced.

#include "playback/CKLVDisplayMgrThread.h"
#include "playback/CKLVSpgmMgrWndw.h"

#include <chrono>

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
    // The window's own paint interval: drawing more often shows nothing new.
    static constexpr std::chrono::milliseconds kMinDrawGap{40};
    struct DrawState {
        bool dirty = false;
        bool posted = false;
        std::chrono::steady_clock::time_point lastDrawEnd{};
        std::chrono::steady_clock::duration lastDrawTook{};
    };

    DrawState* DrawStateOf(int plot);
    void RequestDraw(int plot);
    void ServeDraw(int plot, bool paced);

    DrawState scrolling_, persistence_;
};
