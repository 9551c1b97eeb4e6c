#pragma once
// The search session: carrier, pulse, standard and waveform searches as a
// step machine in the search session thread. The searches join it later;
// until then it serves save, recall and preset with no keys of its own and
// raises "Unknown parameter type." for every request.

class CKGetSetData;

// Parameter ids of the search session's get/set requests.
enum class SearchParam : int {
    Done = 2, // get, bool: no search runs (before the first and after one has ended)
};

class CKLVSearchSession {
public:
    CKLVSearchSession() = default;
    CKLVSearchSession(const CKLVSearchSession&) = delete;
    CKLVSearchSession& operator=(const CKLVSearchSession&) = delete;

    // Search session thread.
    void SetParam(CKGetSetData* record);
    void GetParam(CKGetSetData* record);
    void SaveSettings();
    void RecallSettings();
    void Preset();
};
