#include "playback/CKLVSpgmMgrThread.h"

CKLVSpgmMgrThread::CKLVSpgmMgrThread() : CKLVDisplayMgrThread("CKLVSpgmMgrThread") {}
