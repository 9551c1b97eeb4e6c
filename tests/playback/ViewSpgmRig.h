#pragma once
// For the tests of the view-spectrogram manager: a data manager that serves
// a recording held in memory (readable flag, file information, reads by
// points) and counts its reads, with a memory failure on demand; and the
// platform's application object that text drawing needs.

#include "common/Fonts.h"
#include "framework/CKUIThread.h"
#include "signal/CKComplex.h"

#include <atomic>
#include <mutex>
#include <vector>

namespace lvtest {

class FakeDataMgr : public CKUIThread {
public:
    FakeDataMgr();
    ~FakeDataMgr() override;

    // The recording: its samples, rate, span and centre frequency.
    std::vector<CKComplex> samples;
    double sampleRate = 1e5;
    double span = 80e3;
    double centerFreq = 0.0;
    std::atomic<bool> readable{true};
    // A read of more points than this fails with code 1; 0 never fails.
    std::atomic<int> failReadsAbove{0};

    struct Read {
        int64_t skip = 0;
        int32_t count = 0;
    };
    std::vector<Read> Reads();

protected:
    void OnMsgGetParam(CKGetSetData& record) override;
    void OnMsgSetParam(CKGetSetData& record) override;

private:
    std::mutex lock_;
    std::vector<Read> reads_;
    CKUIThread* saved_;
};

} // namespace lvtest
