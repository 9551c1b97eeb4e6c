#include "playback/CKLVViewSpgmMgrThread.h"

CKLVViewSpgmMgrThread::CKLVViewSpgmMgrThread() : CKLVDisplayMgrThread("CKLVViewSpgmMgrThread") {}
