#include "playback/CKLVPlaybackSession.h"

#include "framework/CKError.h"
#include "framework/CKGetSetData.h"

void CKLVPlaybackSession::SetParam(CKGetSetData* record)
{
    if (!record)
        throw new CKError("Null pointer to input data.", "CKLVPlaybackSession::SetParam");
    if (record->paramType == static_cast<int>(PlaybackParam::StatusBar) &&
        record->dataType == GetSetDataType::Pointer) {
        statusBar = static_cast<CKStatusBar*>(record->pointerValue);
        return;
    }
    throw new CKError("Unknown parameter type.", "CKLVPlaybackSession::SetParam");
}

void CKLVPlaybackSession::GetParam(CKGetSetData* record)
{
    if (!record)
        throw new CKError("Null pointer to input data.", "CKLVPlaybackSession::GetParam");
    throw new CKError("Unknown parameter type.", "CKLVPlaybackSession::GetParam");
}

void CKLVPlaybackSession::SetParamNoWait(CKGetSetData* record)
{
    if (!record)
        throw new CKError("Null pointer to input data.", "CKLVPlaybackSession::OnMsgSetParamNoWait");
    throw new CKError("Unknown parameter type.", "CKLVPlaybackSession::OnMsgSetParamNoWait");
}

// The "Playback:" keys come with the playback engine.
void CKLVPlaybackSession::SaveSettings() {}
void CKLVPlaybackSession::RecallSettings() {}
void CKLVPlaybackSession::Preset() {}
