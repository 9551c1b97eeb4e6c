#pragma once
// The view-spectrogram manager's worker thread. When it starts it makes the
// manager (the view spectrogram window, CKLVViewSpgmMgrWndw) and creates its
// window, hidden, over the main window; the thread does not start without it.
// Beside the requests, settings and the display managers' show and position
// messages it serves MsgPlotDrawPlot (compute and draw again),
// MsgPlotRearrangePlots (nothing to arrange) and MsgResetForNewFile (param1:
// keep the user's settings).

#include "playback/CKLVDisplayMgrThread.h"
#include "playback/CKLVViewSpgmMgrWndw.h"

namespace plat {
class FrameWindow;
}

class CKLVViewSpgmMgrThread : public CKLVDisplayMgrThread<CKLVViewSpgmMgrWndw> {
public:
    // `mainFrame` (may be null) is the window the view spectrogram stands
    // over; it must outlive the thread.
    explicit CKLVViewSpgmMgrThread(plat::FrameWindow* mainFrame = nullptr);
    ~CKLVViewSpgmMgrThread() override;

    // Null until the thread has started and made it.
    CKLVViewSpgmMgrWndw* GetViewSpgmMgr() const { return GetEngine(); }

protected:
    bool InitInstance() override;
    // The window goes on its own thread.
    void ExitInstance() override;

private:
    plat::FrameWindow* mainFrame_;
};
