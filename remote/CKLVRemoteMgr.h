#pragma once
// The remote manager: remote-control settings and, later, the TCP server
// thread that accepts one client. It starts with connections not allowed,
// TCP port 5025, no instance lock and no server thread. Until the server
// joins it, it serves save, recall and preset with no keys of its own and
// raises "Unknown parameter type." for every request.

class CKGetSetData;

class CKLVRemoteMgr {
public:
    static constexpr int kDefaultPort = 5025;

    CKLVRemoteMgr() = default;
    CKLVRemoteMgr(const CKLVRemoteMgr&) = delete;
    CKLVRemoteMgr& operator=(const CKLVRemoteMgr&) = delete;

    // Remote manager thread.
    void SetParam(CKGetSetData* record);
    void GetParam(CKGetSetData* record);
    void SaveSettings();
    void RecallSettings();
    void Preset();

    bool AreConnectionsAllowed() const { return connectionsAllowed; }
    int GetPort() const { return port; }

private:
    bool connectionsAllowed = false;
    int port = kDefaultPort;
};
