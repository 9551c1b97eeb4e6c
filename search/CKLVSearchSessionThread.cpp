#include "search/CKLVSearchSessionThread.h"

CKLVSearchSessionThread::CKLVSearchSessionThread() : CKEngineThread("CKLVSearchSessionThread") {}
