#pragma once
// The search result thread: owner of the search result dialog and the pulse
// search result dialog with their result lists. It keeps no settings. The
// dialogs come with the searches; until then a request to show one raises
// "Dialog not available." and every get or set raises "Unknown parameter
// type.".

#include "framework/CKUIThread.h"

class CKLVSearchResultThread : public CKUIThread {
public:
    CKLVSearchResultThread();
    ~CKLVSearchResultThread() override;

protected:
    bool InitInstance() override;
    // MsgSearchResultShowWindow: param1 the result type (carrier or pulse),
    // param2 1 to show.
    void OnMsgSearchResultShowWindow(intptr_t resultType, intptr_t show);
};
