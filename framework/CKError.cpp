#include "framework/CKError.h"

#include <cstdio>
#include <ctime>
#include <mutex>

std::atomic<bool> gRemoteClientConnected{false};

namespace {
std::mutex gErrorLogLock;
std::optional<std::string> gErrorLogFileName;

const char* MessageForCode(int code)
{
    switch (code) {
    case ErrorCodeAllocatingMemory: return "Error allocating memory.";
    case ErrorCodeMathLibrary: return "Error in vector math library routine.";
    case ErrorCodeNullInputData: return "Null pointer to input data.";
    default: return "Unknown error.";
    }
}

std::string LocalTimeText()
{
    std::time_t now = std::time(nullptr);
    std::tm local{};
    if (now == static_cast<std::time_t>(-1) || !localtime_r(&now, &local))
        return std::string();
    char buf[64];
    std::size_t n = std::strftime(buf, sizeof buf, "%d-%m-%Y %H:%M", &local);
    return std::string(buf, n);
}
} // namespace

CKError::CKError(const char* text)
{
    SetMessage(text);
}

CKError::CKError(const char* text, const char* functionName)
{
    SetMessage(text);
    AddFunctionName(functionName);
}

CKError::CKError(int newCode)
{
    SetCode(newCode);
}

CKError::CKError(int newCode, const char* functionName)
{
    SetCode(newCode);
    AddFunctionName(functionName);
}

void CKError::SetCode(int newCode)
{
    code = newCode;
    if (newCode != ErrorCodeNone)
        message = MessageForCode(newCode);
}

void CKError::SetMessage(const char* text)
{
    if (text)
        message = text;
}

void CKError::AddFunctionName(const char* name)
{
    if (!name)
        return;
    if (!callStack)
        callStack.emplace();
    callStack->append(name);
    callStack->push_back('\n');
}

void CKError::SetCallStack(const char* text)
{
    if (text)
        callStack = text;
}

CKError* CKError::Clone() const
{
    CKError* copy = new CKError(static_cast<const char*>(nullptr));
    copy->code = code;
    copy->message = message;
    copy->callStack = callStack;
    return copy;
}

std::string FormatErrorRecord(const CKError& error, const std::string& timeText)
{
    std::string record = "Time: " + timeText + "\n";
    record += "Error: ";
    record += error.message ? *error.message : std::string("None specified");
    record += "\nCall Stack: ";
    record += error.callStack ? *error.callStack : std::string("None specified");
    record += "\n\n\n";
    return record;
}

bool CKError::WriteToFile(const char* fileName, bool append) const
{
    if (!fileName)
        return false;
    std::FILE* f = std::fopen(fileName, append ? "a" : "w");
    if (!f)
        return false;
    std::string record = FormatErrorRecord(*this, LocalTimeText());
    bool ok = std::fwrite(record.data(), 1, record.size(), f) == record.size();
    ok = (std::fclose(f) == 0) && ok;
    return ok;
}

bool CKError::EnableErrorLog()
{
    std::lock_guard<std::mutex> lock(gErrorLogLock);
    gErrorLogFileName = "Lumivra error log.txt";
    return true;
}

std::string CKError::GetErrorLogFileName()
{
    std::lock_guard<std::mutex> lock(gErrorLogLock);
    return gErrorLogFileName ? *gErrorLogFileName : std::string();
}

void CKError::ReleaseErrorLog()
{
    std::lock_guard<std::mutex> lock(gErrorLogLock);
    gErrorLogFileName.reset();
}
