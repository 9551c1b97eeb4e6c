#include "search/CKLVSearchResultThread.h"

#include "framework/CKError.h"
#include "recording/CKErrorTrace.h"
#include "search/CKSearchResultType.h"

#include <memory>
#include <string>

CKLVSearchResultThread::CKLVSearchResultThread() : CKUIThread("CKLVSearchResultThread")
{
    for (int32_t id : {MsgSearchResultReset, MsgSearchResultShowWindow, MsgSearchResultShowResult,
                       MsgSearchResultSortResult, MsgSearchResultSaveResult})
        HandleMessage(id, [this, id](intptr_t p1, intptr_t p2) { OnMessage(id, p1, p2); });
}

CKLVSearchResultThread::~CKLVSearchResultThread()
{
    StopThread();
}

bool CKLVSearchResultThread::InitInstance()
{
    // The two result dialogs are created here once they exist.
    return true;
}

CKLVSearchResultThread::Kept& CKLVSearchResultThread::KeptOf(intptr_t type)
{
    if (type < SearchResultCarrier || type > SearchResultPulsePruning)
        throw new CKError("Unknown search result type.");
    return kept_[type];
}

CKLVSearchResultThread::Kept CKLVSearchResultThread::GetKept(int type) const
{
    std::lock_guard<std::mutex> hold(lock_);
    return type >= 1 && type <= 6 ? kept_[type] : Kept{};
}

double CKLVSearchResultThread::GetSearchRBW() const
{
    std::lock_guard<std::mutex> hold(lock_);
    return searchRBW_;
}

void CKLVSearchResultThread::OnMessage(int32_t id, intptr_t type, intptr_t param2)
{
    // The save message's file name is this thread's, whatever happens.
    std::unique_ptr<std::string> saveName(id == MsgSearchResultSaveResult ? reinterpret_cast<std::string*>(param2)
                                                                          : nullptr);
    std::lock_guard<std::mutex> hold(lock_);
    Kept& kept = KeptOf(type);
    switch (id) {
    case MsgSearchResultReset:
        kept = Kept{kept.resets + 1};
        if (type == SearchResultWaveform)
            waveformResults_.Clear();
        if (type == SearchResultStandard)
            standardResults_.Clear();
        break;
    case MsgSearchResultShowWindow: kept.shown = kept.shown || param2 != 0; break;
    case MsgSearchResultShowResult:
    case MsgSearchResultSortResult: kept.finished = true; break;
    default: break;
    }
}

void CKLVSearchResultThread::OnMsgSetParam(CKGetSetData& record)
{
    CKTraced("CKLVSearchResultThread::OnMsgSetParam", [&] {
        std::lock_guard<std::mutex> hold(lock_);
        switch (record.paramType) {
        case SearchResultParamNewResults:
            if (!record.pointerValue)
                throw new CKError("Null pointer to input data.");
            if (record.index == SearchResultWaveform) {
                const auto* list = static_cast<const CKWaveformSearchResultList*>(record.pointerValue);
                waveformResults_.AddList(list);
                kept_[SearchResultWaveform].newResults = waveformResults_.GetCount();
                return;
            }
            if (record.index == SearchResultStandard) {
                const auto* list = static_cast<const CKStandardSearchResultList*>(record.pointerValue);
                standardResults_.AddList(list);
                kept_[SearchResultStandard].newResults = standardResults_.GetCount();
                return;
            }
            throw new CKError("Unknown search result type.");
        case SearchResultParamNumResults:
            KeptOf(record.index).numResults = record.intValue;
            return;
        case SearchResultParamSearchRBW:
            if (!(record.doubleValue > 0.0))
                throw new CKError("Invalid search RBW.");
            searchRBW_ = record.doubleValue;
            return;
        default: throw new CKError("Unknown parameter type.");
        }
    });
}

void CKLVSearchResultThread::OnMsgGetParam(CKGetSetData& record)
{
    CKTraced("CKLVSearchResultThread::OnMsgGetParam", [&] {
        if (record.paramType != SearchResultParamSearchRBW)
            throw new CKError("Unknown parameter type.");
        std::lock_guard<std::mutex> hold(lock_);
        record.doubleValue = searchRBW_;
        record.dataType = GetSetDataType::Double;
    });
}
