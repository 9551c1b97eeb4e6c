#include "recording/CKLVExportSessionThread.h"

CKLVExportSessionThread::CKLVExportSessionThread() : CKEngineThread("CKLVExportSessionThread") {}
