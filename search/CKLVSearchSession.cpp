#include "search/CKLVSearchSession.h"

#include "framework/CKError.h"

void CKLVSearchSession::SetParam(CKGetSetData* record)
{
    if (!record)
        throw new CKError("Null pointer to input data.", "CKLVSearchSession::SetParam");
    throw new CKError("Unknown parameter type.", "CKLVSearchSession::SetParam");
}

void CKLVSearchSession::GetParam(CKGetSetData* record)
{
    if (!record)
        throw new CKError("Null pointer to input data.", "CKLVSearchSession::GetParam");
    throw new CKError("Unknown parameter type.", "CKLVSearchSession::GetParam");
}

// The "Search:" keys come with the searches.
void CKLVSearchSession::SaveSettings() {}
void CKLVSearchSession::RecallSettings() {}
void CKLVSearchSession::Preset() {}
