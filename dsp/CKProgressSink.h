#pragma once
// Where a long computation of the signal-processing layer reports how far it
// has got, and how it learns that the user wants it to stop. The application
// implements it over the status bar's progress slot or a progress pop-up; the
// processing code knows nothing of windows or threads.
//
// The computation calls SetProgressRange, SetProgress and ResetProgress from
// its own thread; the implementation must accept those calls while other
// threads use the object (the status bar and the pop-up already do). Abort may
// be requested from any thread at any time: the flag is atomic, and the
// computation polls it between steps, so it stops at the next step boundary
// and keeps what it has computed so far.

#include <atomic>

class CKProgressSink {
public:
    CKProgressSink() = default;
    virtual ~CKProgressSink() = default;
    CKProgressSink(const CKProgressSink&) = delete;
    CKProgressSink& operator=(const CKProgressSink&) = delete;

    // The bar runs from 0 to maximum; the position goes back to 0.
    virtual void SetProgressRange(int maximum) = 0;
    // A position within the range.
    virtual void SetProgress(int position) = 0;
    // Position 0, shown at once (the end of a computation, or its failure).
    virtual void ResetProgress() = 0;

    // Any thread.
    void RequestAbort() { aborted_.store(true, std::memory_order_relaxed); }
    bool IsAborted() const { return aborted_.load(std::memory_order_relaxed); }
    // The owner re-arms the sink before it hands it to the next computation.
    void ClearAbort() { aborted_.store(false, std::memory_order_relaxed); }

private:
    std::atomic<bool> aborted_{false};
};
