#include "remote/CKLVRemoteMgrThread.h"

CKLVRemoteMgrThread::CKLVRemoteMgrThread() : CKEngineThread("CKLVRemoteMgrThread", new CKLVRemoteMgr) {}
