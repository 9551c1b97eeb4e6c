/*
 * Keeps a search session and the dialogs from rewriting one kind's file together, with a busy flag
 * and a use count per kind under one process-wide mutex. A Use raises the count only while the
 * flag is clear, and Claim sets the flag only once the count is zero, so the two states exclude
 * each other. Kinds without a file are granted at once and leave the state untouched.
 */
#include "search/CKSearchWorkingFiles.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace {

// One slot for each SearchResultType value, 0 to 6, as the kind itself is the array index.
constexpr int kKinds = 7;

struct State {
    std::mutex lock;
    std::condition_variable usesEnded;
    bool busy[kKinds] = {};
    int uses[kKinds] = {};
};

State& Files()
{
    static State state;
    return state;
}

bool HasFile(int kind)
{
    return kind == SearchResultCarrier || kind == SearchResultPulse || kind == SearchResultCarrierPruning ||
           kind == SearchResultPulsePruning;
}

} // namespace

bool CKSearchWorkingFiles::IsBusy(int kind)
{
    if (!HasFile(kind))
        return false;
    State& s = Files();
    std::lock_guard<std::mutex> hold(s.lock);
    return s.busy[kind];
}

CKSearchWorkingFiles::Use::Use(int kind) : kind_(kind)
{
    if (!HasFile(kind)) {
        granted_ = true;
        return;
    }
    State& s = Files();
    std::lock_guard<std::mutex> hold(s.lock);
    if (s.busy[kind])
        return;
    ++s.uses[kind];
    granted_ = true;
}

CKSearchWorkingFiles::Use::~Use()
{
    // A refused Use never raised the count, so it must not lower it.
    if (!granted_ || !HasFile(kind_))
        return;
    State& s = Files();
    {
        std::lock_guard<std::mutex> hold(s.lock);
        --s.uses[kind_];
    }
    s.usesEnded.notify_all();
}

bool CKSearchWorkingFiles::Claim(int kind, int waitMs)
{
    if (!HasFile(kind))
        return true;
    State& s = Files();
    std::unique_lock<std::mutex> hold(s.lock);
    if (s.busy[kind])
        return true;
    // Waiting gives up the lock, which lets ending uses lower the count. The count is tested
    // before any wait, so a waitMs of 0 or less is a plain try.
    if (!s.usesEnded.wait_for(hold, std::chrono::milliseconds(waitMs > 0 ? waitMs : 0),
                              [&] { return s.uses[kind] == 0; }))
        return false;
    s.busy[kind] = true;
    return true;
}

void CKSearchWorkingFiles::Release(int kind)
{
    if (!HasFile(kind))
        return;
    State& s = Files();
    std::lock_guard<std::mutex> hold(s.lock);
    s.busy[kind] = false;
}
