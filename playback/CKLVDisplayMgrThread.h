#pragma once
// The worker of a display manager (plot, spectrogram, view spectrogram): an
// engine thread whose manager also shows or hides its window
// (MsgPlotShowPlot: param1 the PlotType, param2 1 to show) and moves it
// (MsgSetWindowPosition: a heap rectangle in param1, freed here).

#include "framework/CKEngineThread.h"
#include "framework/CKGeometry.h"
#include "platform/Sys.h"

#include <memory>

template <class Mgr>
class CKLVDisplayMgrThread : public CKEngineThread<Mgr> {
public:
    ~CKLVDisplayMgrThread() override
    {
        // Its override of the loop goes with it: the thread ends first.
        this->StopThread();
    }

protected:
    // A display's drawing can wait a moment; the playback thread that wakes
    // it with data should not lose the processor to it each time.
    bool InitInstance() override
    {
        plat::Sys::PreferWakersOverThisThread();
        return CKEngineThread<Mgr>::InitInstance();
    }

    explicit CKLVDisplayMgrThread(const char* className) : CKEngineThread<Mgr>(className)
    {
        this->HandleMessage(MsgPlotShowPlot, [this](intptr_t plot, intptr_t show) {
            this->GetEngine()->ShowPlot(static_cast<int>(plot), show != 0);
        });
        this->HandleMessage(MsgSetWindowPosition, [this](intptr_t p1, intptr_t) {
            // The rectangle belongs to this thread now.
            std::unique_ptr<CKRect> rect(reinterpret_cast<CKRect*>(p1));
            if (!rect)
                throw new CKError("Null pointer to input data.", this->TrailName("OnMsgSetWindowPosition").c_str());
            this->GetEngine()->SetWindowPosition(*rect);
        });
    }

    // The messages of a manager with a frame of plots (param1 the PlotType):
    // MsgPlotCreatePlot, MsgPlotDestroyPlot, MsgPlotDrawPlot, MsgPlotResetPlot,
    // MsgPlotRearrangePlots, and MsgResetForNewFile (param1 keep).
    void ServeFrameMessages()
    {
        auto serve = [this](int32_t id, const char* method, void (Mgr::*op)(int)) {
            this->HandleMessage(id, [this, method, op](intptr_t plot, intptr_t) {
                this->WithTrail(method, [&] { (this->GetEngine()->*op)(static_cast<int>(plot)); });
            });
        };
        serve(MsgPlotCreatePlot, "OnMsgPlotCreatePlot", &Mgr::CreatePlot);
        serve(MsgPlotDestroyPlot, "OnMsgPlotDestroyPlot", &Mgr::DestroyPlot);
        serve(MsgPlotDrawPlot, "OnMsgPlotDrawPlot", &Mgr::DrawPlot);
        serve(MsgPlotResetPlot, "OnMsgPlotResetPlot", &Mgr::ResetPlot);
        this->HandleMessage(MsgPlotRearrangePlots, [this](intptr_t, intptr_t) {
            this->GetEngine()->RearrangePlots();
        });
        this->HandleMessage(MsgResetForNewFile, [this](intptr_t keep, intptr_t) {
            this->GetEngine()->ResetForNewFile(keep != 0);
        });
    }
};
