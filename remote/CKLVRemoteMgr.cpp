/*
 * Keeps the allow flag and the port, and turns them into flags that the TCP server thread acts on
 * in its own passes. Allow values from SetParam and RecallSettings both go to SetAllowConnections,
 * where the lock is taken and the thread started. Ending goes through EndClient, polled with
 * ClientEnded, or the blocking Shutdown; both set shutDown, after which an allow is treated as a
 * disallow.
 */
#include "remote/CKLVRemoteMgr.h"

#include "framework/CKAppState.h"
#include "framework/CKError.h"
#include "framework/CKGetSetData.h"
#include "framework/CKUserMessage.h"
#include "remote/CKLVRemoteTCPThread.h"

#include <new>

namespace {

[[noreturn]] void UnknownParameter()
{
    throw new CKError("Unknown parameter type.");
}

// Rethrows the same CKError after adding the method name, so nested calls build a trail: a failed
// allow during Preset collects SetAllowConnections, RecallSettings and Preset. Other exception
// types pass through unchanged.
template <class Fn>
void WithTrail(const char* method, Fn&& fn)
{
    try {
        fn();
    } catch (CKError* e) {
        e->AddFunctionName(method);
        throw;
    }
}

} // namespace

CKLVRemoteMgr::CKLVRemoteMgr() : remoteMutex(kMutexName) {}

CKLVRemoteMgr::~CKLVRemoteMgr()
{
    Shutdown();
}

void CKLVRemoteMgr::SetAllowConnections(bool allow)
{
    WithTrail("CKLVRemoteMgr::SetAllowConnections", [&] {
        if (!allow || shutDown) {
            remoteMutex.Unlock();
            if (tcpThread) {
                tcpThread->acceptConnections = false;
                // Needed beside acceptConnections: if connections are allowed again before the
                // next pass, that flag alone would show no change and the old client would stay.
                tcpThread->resetRequested = true;
                tcpThread->Wake();
            }
            allowConnections = false;
            return;
        }
        switch (remoteMutex.TryLock()) {
        case plat::NamedMutex::Result::Taken:
            break;
        case plat::NamedMutex::Result::Failed:
            throw new CKError("Error creating remote connection mutex object.");
        case plat::NamedMutex::Result::HeldElsewhere:
            if (tcpThread) {
                tcpThread->acceptConnections = false;
                tcpThread->Wake();
            }
            // Cleared before the message is shown, so the state is already right if Show raises.
            allowConnections = false;
            // With a remote client of this instance connected this raises.
            CKUserMessage(kAnotherInstanceText).Show();
            return;
        }
        if (!tcpThread) {
            // With nothrow, a failed allocation gives null and shares the path of a failed start:
            // the lock is given back and tcpThread stays null, so the next allow tries again.
            std::unique_ptr<CKLVRemoteTCPThread> thread(new (std::nothrow) CKLVRemoteTCPThread);
            if (!thread || !thread->Start()) {
                remoteMutex.Unlock();
                throw new CKError("Error starting the remote connection thread.");
            }
            tcpThread = std::move(thread);
        }
        // The port goes before acceptConnections, because a pass that sees the flag may make the
        // listening socket at once and would use the old port.
        tcpThread->port = tcpPort;
        tcpThread->acceptConnections = true;
        // acceptRequested makes the next pass drop its client, so a repeated allow leaves it unset
        // while one is being served.
        if (!tcpThread->clientConnected)
            tcpThread->acceptRequested = true;
        tcpThread->Wake();
        allowConnections = true;
    });
}

void CKLVRemoteMgr::SetParam(CKGetSetData* record)
{
    WithTrail("CKLVRemoteMgr::SetParam", [&] {
        if (!record)
            throw new CKError(ErrorCode::NullInputData);
        switch (static_cast<RemoteMgrParam>(record->paramType)) {
        case RemoteMgrParam::AllowConnections:
            if (record->dataType != GetSetDataType::Bool)
                UnknownParameter();
            SetAllowConnections(record->boolValue);
            return;
        case RemoteMgrParam::TCPPortNumber:
            if (record->dataType != GetSetDataType::Int)
                UnknownParameter();
            if (!IsValidPort(record->intValue))
                throw new CKError(kInvalidPortText);
            // Only stored here; the server thread gets it from the next successful allow.
            tcpPort = record->intValue;
            return;
        default:
            UnknownParameter();
        }
    });
}

void CKLVRemoteMgr::GetParam(CKGetSetData* record)
{
    WithTrail("CKLVRemoteMgr::GetParam", [&] {
        if (!record)
            throw new CKError(ErrorCode::NullInputData);
        switch (static_cast<RemoteMgrParam>(record->paramType)) {
        case RemoteMgrParam::AllowConnections:
            record->dataType = GetSetDataType::Bool;
            record->boolValue = allowConnections;
            return;
        case RemoteMgrParam::TCPPortNumber:
            record->dataType = GetSetDataType::Int;
            record->intValue = tcpPort;
            return;
        default:
            UnknownParameter();
        }
    });
}

void CKLVRemoteMgr::SaveSettings()
{
    WithTrail("CKLVRemoteMgr::SaveSettings", [&] {
        CKAppState::SetValue(kKeyAllowConnections, allowConnections);
        CKAppState::SetValue(kKeyTCPPortNumber, tcpPort);
    });
}

void CKLVRemoteMgr::RecallSettings()
{
    WithTrail("CKLVRemoteMgr::RecallSettings", [&] {
        // The port is read first because SetAllowConnections hands tcpPort to the server thread. A
        // stored 70000 leaves tcpPort as it was, the allow still takes effect with that port, and
        // the error is raised last.
        int port = 0;
        bool refusedPort = false;
        if (CKAppState::GetValue(kKeyTCPPortNumber, port)) {
            if (IsValidPort(port))
                tcpPort = port;
            else
                refusedPort = true;
        }
        bool allow = false;
        if (CKAppState::GetValue(kKeyAllowConnections, allow))
            SetAllowConnections(allow);
        if (refusedPort)
            throw new CKError(kInvalidPortText);
    });
}

void CKLVRemoteMgr::Preset()
{
    WithTrail("CKLVRemoteMgr::Preset", [&] { RecallSettings(); });
}

void CKLVRemoteMgr::EndClient()
{
    // Set before the quit, so an allow served while the server thread winds down cannot start it
    // accepting again. The lock stays held until Shutdown.
    shutDown = true;
    if (tcpThread)
        tcpThread->Quit();
}

bool CKLVRemoteMgr::ClientEnded()
{
    // A zero wait only polls, which leaves the calling thread free to serve requests from the
    // command still under way.
    return !tcpThread || tcpThread->WaitForExit(0);
}

void CKLVRemoteMgr::Shutdown(int timeoutMs)
{
    shutDown = true;
    if (tcpThread) {
        tcpThread->Quit();
        // A thread still busy past the bound is left to end on its own; its
        // object is kept alive by leaking it rather than freed under it.
        if (!tcpThread->WaitForExit(timeoutMs))
            tcpThread.release();
        // After a release the pointer is already null and this does nothing; otherwise it frees
        // the ended thread. A second Shutdown, such as the destructor's, then skips the wait.
        tcpThread.reset();
    }
    remoteMutex.Unlock();
    allowConnections = false;
}
