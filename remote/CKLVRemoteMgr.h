#pragma once
// The remote manager: whether this program accepts remote connections and on
// which TCP port. It holds the machine-wide lock that lets one instance per
// computer be the remote server, and it starts and steers the TCP server
// thread (CKLVRemoteTCPThread), which does the network work. It lives in the
// remote manager thread; the Remote Connection dialog and the settings
// broadcasts reach it through get and set requests and settings messages.
//
// It starts with connections not allowed, port 5025, no lock and no server
// thread. The server thread is made at the first allow and kept; disallowing
// releases the lock and has the server close its listening socket and its
// client. A port set while connections are allowed takes effect when they
// are next allowed after a disallow.

#include "platform/NamedMutex.h"

#include <memory>

class CKGetSetData;
class CKLVRemoteTCPThread;

// Parameter ids of the remote manager's get/set requests.
enum class RemoteMgrParam : int {
    AllowConnections = 1, // get/set, bool
    TCPPortNumber = 2,    // get/set, int 1..65535
};

class CKLVRemoteMgr {
public:
    static constexpr int kDefaultPort = 5025;
    static constexpr const char* kKeyAllowConnections = "RemoteManager:Allow connections";
    static constexpr const char* kKeyTCPPortNumber = "RemoteManager:TCP port number";
    // The machine-wide lock held while this instance accepts connections.
    static constexpr const char* kMutexName = "LumivraRemoteMutex";
    static constexpr const char* kAnotherInstanceText =
        "Another instance of Lumivra is currently accepting remote connections on this computer.";
    static constexpr const char* kInvalidPortText = "Invalid TCP port number.";

    CKLVRemoteMgr();
    // Ends the server thread and releases the lock.
    ~CKLVRemoteMgr();
    CKLVRemoteMgr(const CKLVRemoteMgr&) = delete;
    CKLVRemoteMgr& operator=(const CKLVRemoteMgr&) = delete;

    static bool IsValidPort(int port) { return port >= 1 && port <= 65535; }

    // ---- remote manager thread ----
    // Allowing takes the lock (another instance holding it is told to the
    // user as information and leaves connections not allowed), starts the
    // server thread the first time and has it listen on the port.
    void SetAllowConnections(bool allow);
    void SetParam(CKGetSetData* record);
    void GetParam(CKGetSetData* record);
    // "RemoteManager:Allow connections", then "RemoteManager:TCP port number".
    void SaveSettings();
    // The port first (a port outside 1..65535 is refused and reported after
    // the rest is applied), then the allow; a missing key changes nothing.
    void RecallSettings();
    void Preset();
    // Tells the server thread to quit and waits for it (at most `timeoutMs`),
    // then releases the lock. The manager allows nothing afterwards.
    void Shutdown(int timeoutMs = 15000);
    // The end begins: the server thread is told to quit (it finishes the
    // command under way, whose requests may reach this thread too) and
    // nothing is allowed any more. True once the server thread has ended
    // (or never ran); asked again until then, from this thread's idle step.
    void EndClient();
    bool ClientEnded();

    bool AreConnectionsAllowed() const { return allowConnections; }
    int GetPort() const { return tcpPort; }
    bool HoldsLock() const { return remoteMutex.IsHeld(); }
    // Null until the first allow.
    CKLVRemoteTCPThread* GetTCPThread() const { return tcpThread.get(); }

private:
    bool allowConnections = false;
    int tcpPort = kDefaultPort;
    plat::NamedMutex remoteMutex;
    std::unique_ptr<CKLVRemoteTCPThread> tcpThread;
    bool shutDown = false;
};
