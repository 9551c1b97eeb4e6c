#include "remote/CKLVRemoteMgr.h"

#include "framework/CKError.h"

void CKLVRemoteMgr::SetParam(CKGetSetData* record)
{
    if (!record)
        throw new CKError("Null pointer to input data.", "CKLVRemoteMgr::SetParam");
    throw new CKError("Unknown parameter type.", "CKLVRemoteMgr::SetParam");
}

void CKLVRemoteMgr::GetParam(CKGetSetData* record)
{
    if (!record)
        throw new CKError("Null pointer to input data.", "CKLVRemoteMgr::GetParam");
    throw new CKError("Unknown parameter type.", "CKLVRemoteMgr::GetParam");
}

// The "RemoteManager:" keys come with the TCP server.
void CKLVRemoteMgr::SaveSettings() {}
void CKLVRemoteMgr::RecallSettings() {}
void CKLVRemoteMgr::Preset() {}
