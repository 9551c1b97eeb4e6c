/*
 * Serves the spectrogram manager's requests on its own thread and paces the painting that follows
 * new data. A spectrum arrives as a set-parameter request; once the base class has served it,
 * RequestDraw marks the plot dirty and posts a paced draw, which ServeDraw carries out or puts
 * back in the queue. The two draw states link these steps and carry no lock, so they must be
 * touched on this thread only.
 */
#include "playback/CKLVSpgmMgrThread.h"

#include "playback/CKLVDisplayFeed.h"
#include "plots/CKPlotType.h"

#include <algorithm>

CKLVSpgmMgrThread::CKLVSpgmMgrThread() : CKLVDisplayMgrThread("CKLVSpgmMgrThread")
{
    ServeFrameMessages();
    HandleMessage(MsgPlotResetPlot, [this](intptr_t plot, intptr_t when) {
        WithTrail("OnMsgPlotResetPlot", [&] {
            if (when == CKLVSpgmMgrWndw::kResetWithNextSpectrum)
                GetSpgmMgr()->ResetPlotWithNextSpectrum(static_cast<int>(plot));
            else
                GetSpgmMgr()->ResetPlot(static_cast<int>(plot));
        });
    });
    HandleMessage(MsgPlotDrawPlot, [this](intptr_t plot, intptr_t paced) {
        WithTrail("OnMsgPlotDrawPlot", [&] { ServeDraw(static_cast<int>(plot), paced == kPacedDraw); });
    });
    HandleMessage(MsgPlotSaveToFile, [this](intptr_t plot, intptr_t) {
        WithTrail("OnMsgPlotSaveToFile", [&] { GetSpgmMgr()->SaveToFile(static_cast<int>(plot)); });
    });
}

CKLVSpgmMgrThread::~CKLVSpgmMgrThread()
{
    // Its overrides are this class's: the thread ends first.
    StopThread();
}

void CKLVSpgmMgrThread::OnMsgSetParam(CKGetSetData& record)
{
    const bool newData =
        record.paramType == SpgmMgrParamNewDataForward || record.paramType == SpgmMgrParamNewDataReverse;
    // Kind and plot are copied out first, so nothing below reads the record after the base class
    // has served it.
    const int plot = record.index;
    // The redraw follows the request's completion in this queue, also when
    // the data was refused: the plot then shows what it had.
    try {
        CKLVDisplayMgrThread::OnMsgSetParam(record);
    } catch (...) {
        if (newData)
            RequestDraw(plot);
        throw;
    }
    if (newData)
        RequestDraw(plot);
}

CKLVSpgmMgrThread::DrawState* CKLVSpgmMgrThread::DrawStateOf(int plot)
{
    if (plot == PlotScrollingSpectrogram)
        return &scrolling_;
    if (plot == PlotPersistenceSpectrum)
        return &persistence_;
    return nullptr;
}

void CKLVSpgmMgrThread::RequestDraw(int plot)
{
    DrawState* state = DrawStateOf(plot);
    if (!state) {
        // Not a plot of this frame: the manager answers it as it always has.
        PutMessageNoWait(CKQueueMessage(MsgPlotDrawPlot, plot, 0));
        return;
    }
    state->dirty = true;
    // Five spectra served before the queued draw comes up post one message, not five.
    if (state->posted)
        return;
    state->posted = true;
    PutMessageNoWait(CKQueueMessage(MsgPlotDrawPlot, plot, kPacedDraw));
}

void CKLVSpgmMgrThread::ServeDraw(int plot, bool paced)
{
    CKLVSpgmMgrWndw* mgr = GetSpgmMgr();
    DrawState* state = DrawStateOf(plot);
    if (paced && state) {
        state->posted = false;
        if (!state->dirty)
            return;
        // If the last DrawPlot took 15 ms the gap is 40 ms; if it took 60 ms the gap is 60 ms.
        // With no feed message waiting the draw goes ahead even inside the gap, so the last
        // spectrum of a batch needs no timer to be shown.
        const auto sinceLast = std::chrono::steady_clock::now() - state->lastDrawEnd;
        if (sinceLast < std::max<std::chrono::steady_clock::duration>(kMinDrawGap, state->lastDrawTook) &&
            AnyMessageIf(&lvplayback::IsFeedMessage)) {
            state->posted = true;
            PutMessageNoWait(CKQueueMessage(MsgPlotDrawPlot, plot, kPacedDraw));
            return;
        }
    }
    const auto start = std::chrono::steady_clock::now();
    // A direct draw clears the flag too, so a paced one still queued returns early.
    if (state)
        state->dirty = false;
    if (mgr)
        mgr->DrawPlot(plot);
    if (state) {
        state->lastDrawEnd = std::chrono::steady_clock::now();
        state->lastDrawTook = state->lastDrawEnd - start;
    }
}

void CKLVSpgmMgrThread::ExitInstance()
{
    // Windows go on the thread that owns them.
    if (CKLVSpgmMgrWndw* mgr = GetSpgmMgr())
        mgr->DestroyWindows();
}
