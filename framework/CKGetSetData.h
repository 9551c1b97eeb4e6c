#pragma once
// The get/set record: one value travelling between a requester and the worker
// that owns the parameter. The requester queues it with MsgGetParam or
// MsgSetParam and waits on doneEvent; the receiver fills or reads it in its own
// thread, attaches its error if it failed, and completes it. A MsgSetParamNoWait
// record belongs to the receiver, which frees it.

#include "framework/CKError.h"
#include "platform/Event.h"

#include <cstdint>
#include <mutex>
#include <string>

// Objects of later subsystems that travel by pointer; the framework never looks
// inside them.
class CKCArrayTD;
class CKCSpectrumArray;
class CKFileInfo;
class CKFileMarkerList;
class DataReadRequest;
struct CKQueueMessage;

enum class GetSetDataType : int32_t {
    None = 0,
    Bool = 1,
    Int = 2,
    Float = 3,
    Double = 4,
    String = 5,
    Pointer = 6,
    TimeArray = 9,
    SpectrumArray = 11,
    FileInfo = 12,
    FileMarkers = 13,
    ReadRequest = 14,
};

// Guards `abandoned` of every record; held only for its test or change.
extern std::mutex gGetSetLock;

class CKGetSetData {
public:
    CKGetSetData() = default;
    // Deletes an attached error, and an object handed over with GiveOwned
    // that nobody took; never what pointerValue points to otherwise.
    ~CKGetSetData();
    CKGetSetData(const CKGetSetData&) = delete;
    CKGetSetData& operator=(const CKGetSetData&) = delete;

    // Waits until the receiver has completed the request (serving GUI requests
    // meanwhile on the GUI thread).
    void WaitForDone();
    // The same, for at most `ms` (not on the GUI thread). False when the time
    // ran out: the record is then abandoned and belongs to the receiver, which
    // frees it when it completes it; the requester must not touch it again.
    bool WaitForDone(int ms);
    // Attaches the receiver's error; the record owns it (an earlier one is deleted).
    void SetError(CKError* newError);
    bool IsAbandoned() const;
    // The requester stops waiting: the record now belongs to the receiver.
    void Abandon();

    // A get that answers with a new object the requester is to own (file
    // information, a marker list, a copy of a time): the record holds it as
    // `kind` and frees it with itself unless a requester takes it. A requester
    // that finds another kind than it asked for, or that has given up
    // waiting, or that raises the receiver's error, so leaks nothing. An
    // object handed over before is freed first.
    template <class T>
    void GiveOwned(T* object, GetSetDataType kind)
    {
        FreeOwned();
        pointerValue = object;
        dataType = kind;
        if (object)
            ownedDeleter_ = [](void* p) { delete static_cast<T*>(p); };
    }
    // The requester's side: pointerValue, now the caller's to free when it
    // was handed over with GiveOwned; the record lets go of it.
    void* TakePointer()
    {
        void* p = pointerValue;
        pointerValue = nullptr;
        ownedDeleter_ = nullptr;
        return p;
    }

    // The receiver's last step: an abandoned record is deleted, any other is
    // signalled. The receiver must not touch the record afterwards.
    static void Complete(CKGetSetData* record);

    // Dispose functions of the messages that carry a record, run when the
    // message is dropped unserved: a waiting request completes with the
    // not-serving error (the requester raises it), a no-wait record is freed.
    static void DisposeRequest(const CKQueueMessage& message, const char* where);
    static void DisposeNoWait(const CKQueueMessage& message, const char* where);

    bool abandoned = false;
    GetSetDataType dataType = GetSetDataType::None;
    int32_t paramType = 0;
    int32_t index = 0;
    bool boolValue = false;
    int32_t intValue = 0;
    float floatValue = 0.0f;
    double doubleValue = 0.0;
    void* pointerValue = nullptr;
    // Text travels as the record's own copy both ways: a set's requester may
    // free its text as soon as the call returns, and a get hands the requester
    // a copy, never the receiver's own text.
    std::string stringValue;
    plat::Event doneEvent;
    CKError* error = nullptr;

private:
    void FreeOwned();
    // Frees pointerValue while it is an object handed over with GiveOwned.
    void (*ownedDeleter_)(void*) = nullptr;
};
