#include "recording/CKLVExportSession.h"

#include "framework/CKError.h"
#include "framework/CKGetSetData.h"

void CKLVExportSession::SetParam(CKGetSetData* record)
{
    if (!record)
        throw new CKError("Null pointer to input data.", "CKLVExportSession::SetParam");
    if (record->paramType == static_cast<int>(ExportParam::StatusBar) &&
        record->dataType == GetSetDataType::Pointer) {
        statusBar = static_cast<CKStatusBar*>(record->pointerValue);
        return;
    }
    throw new CKError("Unknown parameter type.", "CKLVExportSession::SetParam");
}

void CKLVExportSession::GetParam(CKGetSetData* record)
{
    if (!record)
        throw new CKError("Null pointer to input data.", "CKLVExportSession::GetParam");
    throw new CKError("Unknown parameter type.", "CKLVExportSession::GetParam");
}

// The "Export:" keys come with the export engine.
void CKLVExportSession::SaveSettings() {}
void CKLVExportSession::RecallSettings() {}
void CKLVExportSession::Preset() {}
