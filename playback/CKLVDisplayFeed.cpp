#include "playback/CKLVDisplayFeed.h"

#include "framework/CKError.h"
#include "framework/CKUIThread.h"
#include "signal/CKArrayMath.h"
#include "signal/CKCArray.h"
#include "signal/CKCArrayFD.h"
#include "signal/CKSignalAlloc.h"

#include <algorithm>
#include <chrono>

namespace {

// dBm of a point that holds nothing, as the displays that draw levels have it.
constexpr float kNoValueDbm = -200.0f;

} // namespace

CKLVFedSpectrum::~CKLVFedSpectrum()
{
    cksignal::FreeBuffer(levels_);
}

void CKLVFedSpectrum::MakeLevels()
{
    hasLevels_ = false;
    if (numPoints <= 0 || !data)
        return;
    const auto n = static_cast<std::size_t>(numPoints);
    if (cksignal::BufferCapacity(levels_) < n) {
        cksignal::FreeBuffer(levels_);
        levels_ = nullptr;
        levels_ = cksignal::AllocBuffer<float>(n);
    }
    CKArrayMath::LogMagdBm(data, numPoints, levels_, kNoValueDbm);
    hasLevels_ = true;
}

namespace {

using Clock = std::chrono::steady_clock;

// record.intValue of a hand-off that carries its spectrum's levels.
constexpr int32_t kWithLevels = 0x4C564C56;

// A hand-off dropped unserved (its receiver stopped serving, or withdrew it
// at a reset): the copy is free again, and that is no error for playback.
void DropFed(const CKQueueMessage& message, const char*)
{
    CKGetSetData::Complete(reinterpret_cast<CKGetSetData*>(message.param1));
}

int MsLeft(Clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return static_cast<int>(std::max<long long>(left, 0));
}

void CopyInto(CKCArrayTD& to, const CKCArrayTD& from)
{
    to.Set(&from);
}

void CopyInto(CKCSpectrumArray& to, const CKCSpectrumArray& from)
{
    to.Set(from.numPoints, from.data, from.startFreq, from.freqStep);
    to.freqOrigin = from.freqOrigin;
    to.referenceFreq = from.referenceFreq;
    to.blockStartTime = from.blockStartTime;
    to.blockCenterTime = from.blockCenterTime;
    to.blockHalfDuration = from.blockHalfDuration;
    to.timeOrigin = from.timeOrigin;
}

constexpr GetSetDataType TypeOf(const CKCArrayTD*)
{
    return GetSetDataType::TimeArray;
}

constexpr GetSetDataType TypeOf(const CKCSpectrumArray*)
{
    return GetSetDataType::SpectrumArray;
}

// A copy's levels, made once for all the targets that ask for them, or
// none (blocks have none).
void PrepareLevels(CKCArrayTD&, bool) {}

void PrepareLevels(CKLVFedSpectrum& spectrum, bool wanted)
{
    if (wanted)
        spectrum.MakeLevels();
    else
        spectrum.DropLevels();
}

// The hand-off of an array too big to copy: a waiting request, as any
// sender's. Its receivers work out what they need themselves.
template <class Array>
void SendWaiting(CKUIThread* to, const Array& array, int paramType, int plot)
{
    auto record = std::make_unique<CKGetSetData>();
    record->dataType = TypeOf(&array);
    record->paramType = paramType;
    record->index = plot;
    record->pointerValue = const_cast<Array*>(&array);
    // A refused put completes the record with the receiver's error.
    to->PutMessage(CKQueueMessage(MsgSetParam, reinterpret_cast<intptr_t>(record.get()), 0,
                                  &CKGetSetData::DisposeRequest));
    record->WaitForDone();
    if (record->error)
        throw record->error->Clone();
}

} // namespace

bool lvplayback::IsFeedMessage(const CKQueueMessage& message)
{
    return message.id == MsgSetParam && message.dispose == &DropFed;
}

const float* lvplayback::FedLevels(const CKGetSetData& record)
{
    if (record.intValue != kWithLevels || record.dataType != GetSetDataType::SpectrumArray || !record.pointerValue)
        return nullptr;
    const auto* spectrum = static_cast<const CKLVFedSpectrum*>(static_cast<CKCSpectrumArray*>(record.pointerValue));
    return spectrum->Levels();
}

template <class Array>
CKLVDisplayFeed<Array>::CKLVDisplayFeed() : entries_(cksignal::NewArray<Entry>(kEntries))
{
}

template <class Array>
CKLVDisplayFeed<Array>::~CKLVDisplayFeed()
{
    // A receiver that serves, or has stopped serving, has its copies done in
    // moments; one stuck beyond this keeps them (never freed under it).
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    for (int i = 0; i < length_ - held_; ++i) {
        Entry& entry = entries_[(next_ + i) % length_];
        for (int r = 0; r < entry.used && entry.inFlight; ++r) {
            if (!entry.records[r].doneEvent.WaitFor(MsLeft(deadline))) {
                entries_.release();
                return;
            }
        }
    }
}

template <class Array>
bool CKLVDisplayFeed<Array>::Fits(const Array& array)
{
    return Fits(array.numPoints);
}

template <class Array>
bool CKLVDisplayFeed<Array>::Fits(int64_t points)
{
    // Every entry may come to hold one.
    return points <= static_cast<int64_t>(kBudgetBytes / kMinEntries / sizeof(CKComplex));
}

template <class Array>
int CKLVDisplayFeed<Array>::RingLength(int64_t points)
{
    const auto bytes = static_cast<std::size_t>(std::max<int64_t>(points, 1)) * sizeof(CKComplex);
    return static_cast<int>(std::clamp<std::size_t>(kBudgetBytes / bytes, kMinEntries, kEntries));
}

template <class Array>
void CKLVDisplayFeed<Array>::FitRingTo(int64_t points)
{
    const int length = RingLength(points);
    if (length == length_)
        return;
    // Every copy comes back first: they sit all round the ring.
    for (int i = 0; i < length_; ++i) {
        while (!Reclaim(entries_[(next_ + i) % length_], 100)) {
        }
    }
    // Copies beyond the new length would keep memory the budget no longer
    // allows for them.
    for (int i = length; i < kEntries; ++i)
        entries_[i].array.reset();
    length_ = length;
    next_ = 0;
}

template <class Array>
bool CKLVDisplayFeed<Array>::Reclaim(Entry& entry, int ms)
{
    if (!entry.inFlight)
        return true;
    // A copy still held back is waited for only once it is on its way.
    if (held_ > 0)
        Flush();
    const auto deadline = Clock::now() + std::chrono::milliseconds(ms);
    for (int r = 0; r < entry.used; ++r)
        if (!entry.records[r].doneEvent.WaitFor(MsLeft(deadline)))
            return false;
    entry.inFlight = false;
    // The first error a receiver attached goes up; the copy is free all the same.
    CKError* error = nullptr;
    for (int r = 0; r < entry.used; ++r) {
        CKGetSetData& record = entry.records[r];
        if (record.error && !error) {
            error = record.error;
            record.error = nullptr;
        }
        record.SetError(nullptr);
    }
    entry.used = 0;
    if (error) {
        error->AddFunctionName("CKLVDisplayFeed::Reclaim");
        throw error;
    }
    return true;
}

template <class Array>
bool CKLVDisplayFeed<Array>::WaitForRoom(int ms)
{
    if (!entries_[next_].inFlight)
        return true;
    // A full ring: a quarter of it is freed before the sender goes on, so
    // that it does not wake for every copy a display takes.
    const auto deadline = Clock::now() + std::chrono::milliseconds(ms);
    for (int i = 0; i < length_ / 4; ++i)
        if (!Reclaim(entries_[(next_ + i) % length_], MsLeft(deadline)))
            return false;
    return true;
}

template <class Array>
bool CKLVDisplayFeed<Array>::WaitForAll(int ms)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(ms);
    // Oldest first: the order the receivers serve them in.
    for (int i = 0; i < length_; ++i)
        if (!Reclaim(entries_[(next_ + i) % length_], MsLeft(deadline)))
            return false;
    return true;
}

template <class Array>
void CKLVDisplayFeed<Array>::Send(CKUIThread* to, const Array& array, const Target* targets, int count)
{
    count = std::min(count, kMaxTargets);
    bool any = false;
    for (int t = 0; t < count; ++t)
        any = any || targets[t].to || to;
    if (!any)
        return;
    if (!Fits(array)) {
        Flush(); // what was handed out before goes first
        for (int t = 0; t < count; ++t)
            if (CKUIThread* receiver = targets[t].to ? targets[t].to : to)
                SendWaiting(receiver, array, targets[t].paramType, targets[t].plot);
        return;
    }
    CopyInto(*Claim(array.numPoints), array);
    SendClaimed(to, targets, count);
}

template <class Array>
Array* CKLVDisplayFeed<Array>::Claim(int64_t points)
{
    FitRingTo(points);
    Entry& entry = entries_[next_];
    while (!Reclaim(entry, 100)) {
    }
    if (!entry.array)
        entry.array.reset(cksignal::NewObject<Stored>());
    return entry.array.get();
}

template <class Array>
void CKLVDisplayFeed<Array>::SendClaimed(CKUIThread* to, const Target* targets, int count)
{
    count = std::min(count, kMaxTargets);
    Entry& entry = entries_[next_];
    // Claim made the entry free and gave it its array.
    if (count <= 0 || entry.inFlight || !entry.array)
        return;
    int used = 0;
    bool levels = false;
    for (int t = 0; t < count; ++t) {
        CKUIThread* receiver = targets[t].to ? targets[t].to : to;
        if (!receiver)
            continue;
        CKGetSetData& record = entry.records[used];
        record.doneEvent.Reset();
        record.dataType = TypeOf(static_cast<Array*>(entry.array.get()));
        record.paramType = targets[t].paramType;
        record.index = targets[t].plot;
        record.intValue = targets[t].levels && std::is_same_v<Array, CKCSpectrumArray> ? kWithLevels : 0;
        record.pointerValue = static_cast<Array*>(entry.array.get());
        entry.to[used] = receiver;
        levels = levels || targets[t].levels;
        ++used;
    }
    if (used == 0)
        return;
    // The levels are the copy's before anyone sees it, and stay as they are
    // until every display it goes to has done with it.
    PrepareLevels(*entry.array, levels);
    next_ = (next_ + 1) % length_;
    entry.inFlight = true;
    entry.used = used;
    const auto now = Clock::now();
    if (held_++ == 0)
        heldSince_ = now;
    if (held_ >= length_ / 2 || now - heldSince_ >= std::chrono::milliseconds(kHoldMs))
        Flush();
}

template <class Array>
void CKLVDisplayFeed<Array>::Flush()
{
    // The held copies' requests go to each receiver together, in order: one
    // lock of its queue and one wake-up for the lot. No wait for room in the
    // receiver's queue: the ring bounds what waits there. A refused put
    // completes the records at once.
    if (held_ == 0)
        return;
    const int first = (next_ - held_ + length_) % length_;
    const int held = held_;
    held_ = 0;
    // The receivers in the order the held copies name them first.
    CKUIThread* receivers[kMaxTargets] = {};
    int receiverCount = 0;
    for (int i = 0; i < held; ++i) {
        const Entry& entry = entries_[(first + i) % length_];
        for (int r = 0; r < entry.used; ++r) {
            CKUIThread* receiver = entry.to[r];
            if (std::find(receivers, receivers + receiverCount, receiver) == receivers + receiverCount &&
                receiverCount < kMaxTargets)
                receivers[receiverCount++] = receiver;
        }
    }
    constexpr int kBatch = kEntries / 2 * 2;
    CKQueueMessage batch[kBatch];
    bool refused = false;
    for (int k = 0; k < receiverCount; ++k) {
        CKUIThread* receiver = receivers[k];
        int n = 0;
        auto put = [&] {
            if (n > 0 && !receiver->PutMessagesNoWait(batch, n))
                refused = true;
            n = 0;
        };
        for (int i = 0; i < held; ++i) {
            Entry& entry = entries_[(first + i) % length_];
            for (int r = 0; r < entry.used; ++r) {
                if (entry.to[r] != receiver)
                    continue;
                if (n == kBatch)
                    put();
                batch[n++] = CKQueueMessage(MsgSetParam, reinterpret_cast<intptr_t>(&entry.records[r]), 0, &DropFed);
            }
        }
        put();
    }
    if (refused)
        throw new CKError(CKThreadQueue::kNotServingText, "CKLVDisplayFeed::Flush");
}

template <class Array>
void CKLVDisplayFeed<Array>::Discard()
{
    // Held copies were never queued, so no receiver refers to them.
    while (held_ > 0) {
        Entry& entry = entries_[(next_ - held_ + length_) % length_];
        --held_;
        entry.inFlight = false;
        entry.used = 0;
    }
}

template class CKLVDisplayFeed<CKCArrayTD>;
template class CKLVDisplayFeed<CKCSpectrumArray>;
