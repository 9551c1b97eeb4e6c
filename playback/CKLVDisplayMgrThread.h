#pragma once
// The worker of a display manager (plot, spectrogram, view spectrogram): an
// engine thread whose manager also shows or hides its window
// (MsgPlotShowPlot: param1 the PlotType, param2 1 to show) and moves it
// (MsgSetWindowPosition: a heap rectangle in param1, freed here).

#include "framework/CKEngineThread.h"
#include "framework/CKGeometry.h"

#include <memory>

template <class Mgr>
class CKLVDisplayMgrThread : public CKEngineThread<Mgr> {
protected:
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
};
