#include "recording/CKLVDataMgr.h"

#include "framework/CKError.h"
#include "framework/CKGetSetData.h"

CKLVDataMgr::CKLVDataMgr(const char* inputFileName)
{
    SetInputFileName(inputFileName);
}

void CKLVDataMgr::UpdateFileSelected()
{
    fileSelected = useSeparateIQFiles ? (!iFileName.empty() && !qFileName.empty())
                                      : !inputFileName.empty();
}

void CKLVDataMgr::SetInputFileName(const char* name)
{
    inputFileName = name ? name : "";
    UpdateFileSelected();
}

void CKLVDataMgr::SetSeparateIQFiles(bool separate, const char* iName, const char* qName)
{
    useSeparateIQFiles = separate;
    iFileName = iName ? iName : "";
    qFileName = qName ? qName : "";
    UpdateFileSelected();
}

void CKLVDataMgr::SetParam(CKGetSetData* record)
{
    if (!record)
        throw new CKError("Null pointer to input data.", "CKLVDataMgr::SetParam");
    if (record->paramType == static_cast<int>(DataMgrParam::StatusBar) &&
        record->dataType == GetSetDataType::Pointer) {
        statusBar = static_cast<CKStatusBar*>(record->pointerValue);
        return;
    }
    throw new CKError("Unknown parameter type.", "CKLVDataMgr::SetParam");
}

void CKLVDataMgr::GetParam(CKGetSetData* record)
{
    if (!record)
        throw new CKError("Null pointer to input data.", "CKLVDataMgr::GetParam");
    throw new CKError("Unknown parameter type.", "CKLVDataMgr::GetParam");
}

// The "DataManager:" keys come with the recording readers.
void CKLVDataMgr::SaveSettings() {}
void CKLVDataMgr::RecallSettings() {}
void CKLVDataMgr::Preset() {}
