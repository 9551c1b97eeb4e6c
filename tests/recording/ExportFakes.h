#pragma once
// A stand-in for the data manager thread in the export tests: it serves the
// requests the export session makes (input type and names, file information,
// the Q file's scale factor and block reads) from a signal computed point by
// point, and records every read. It registers itself as gDataMgrThread while
// it lives.

#include "framework/CKUIThread.h"
#include "recording/CKFileInfo.h"
#include "recording/InputFileType.h"
#include "signal/CKComplex.h"

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

class DataReadRequest;

namespace lvtest {

class FakeDataMgr : public CKUIThread {
public:
    // Starts the thread. The signal defaults to x[k] = (k, -k) / 2^20.
    FakeDataMgr(int64_t numPoints, double sampleRate, InputFileType type = InputFileType::TIQ);
    ~FakeDataMgr() override;

    // Set before an export asks (the fake reads them on its own thread).
    CKFileInfo info;
    InputFileType type;
    bool separate = false;
    std::string name, iName, qName;
    double qScaleFactor = 0.0;
    std::function<CKComplex(int64_t)> signal;
    // Runs on the fake's thread before each read is served; may block.
    std::function<void(const DataReadRequest&)> beforeRead;
    // Points returned per read at most (fewer than asked: a short file).
    int maxPointsPerRead = 1 << 30;

    // (first point, count) of every read asked for.
    std::vector<std::pair<int64_t, int32_t>> Reads() const;
    void ClearReads();

protected:
    void OnMsgGetParam(CKGetSetData& record) override;
    void OnMsgSetParam(CKGetSetData& record) override;

private:
    mutable std::mutex lock_;
    std::vector<std::pair<int64_t, int32_t>> reads_;
    CKUIThread* previous_;
};

} // namespace lvtest
