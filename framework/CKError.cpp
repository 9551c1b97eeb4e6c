#include "framework/CKError.h"

#include "platform/Prompter.h"
#include "platform/Sys.h"
#include "platform/Unhandled.h"

#include <cstdio>
#include <mutex>
#include <new>
#include <stdexcept>

std::atomic<bool> gRemoteClientConnected{false};

namespace {
std::mutex gErrorLogLock;
std::optional<std::string> gErrorLogFileName;

const char* MessageForCode(int code)
{
    switch (code) {
    case ErrorCode::AllocatingMemory: return "Error allocating memory.";
    case ErrorCode::MathLibrary: return "Error in vector math library routine.";
    case ErrorCode::NullInputData: return "Null pointer to input data.";
    default: return "Unknown error.";
    }
}

std::string LocalTimeText()
{
    return plat::Sys::FormatLocalTime("%d-%m-%Y %H:%M");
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
    if (newCode != ErrorCode::None)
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

void CKError::Report()
{
    if (gRemoteClientConnected.load()) {
        // A remote client cannot answer a box: the record goes to the log.
        std::string logName = GetErrorLogFileName();
        if (!logName.empty())
            WriteToFile(logName.c_str(), true);
        return;
    }
    plat::Prompter& prompter = plat::Prompter::Current();
    plat::MessageBoxRequest box;
    box.text = (message ? *message : std::string("An unspecified error occurred.")) +
               "\n\nWould you like to write the error details to a file?";
    box.caption = "Processing Error";
    box.buttons = plat::Buttons::OkCancel;
    if (prompter.MessageBox(box) != plat::Answer::Ok)
        return;

    plat::FileDialogRequest save;
    save.save = true;
    save.defaultName = "Error Message.txt";
    save.filter = "Text Files (*.txt)|*.txt||";
    save.overwritePrompt = true;
    save.pathMustExist = true;
    std::optional<std::string> path = prompter.FileDialog(save);
    if (!path)
        return;
    if (!WriteToFile(path->c_str(), false)) {
        // The user asked for the details; losing them silently would mislead.
        plat::MessageBoxRequest failed;
        failed.text = "The error details could not be written to the file \"" + *path + "\".";
        failed.caption = "Processing Error";
        failed.buttons = plat::Buttons::Ok;
        failed.icon = plat::Icon::Warning;
        prompter.MessageBox(failed);
    }
}

void CKError::ReportAndDelete()
{
    try {
        Report();
    } catch (...) {
        delete this;
        throw;
    }
    delete this;
}

void OnAllocationFailure()
{
    throw std::bad_alloc();
}

CKError* ErrorFromException(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (CKError* e) {
        return e ? e : new CKError("Unknown error.");
    } catch (const std::bad_alloc&) {
        return new CKError(ErrorCode::AllocatingMemory);
    } catch (const std::exception& e) {
        return new CKError(e.what());
    } catch (...) {
        return new CKError("Unknown error.");
    }
}

void ReportCaught(std::exception_ptr error, const char* functionName)
{
    CKError* e = ErrorFromException(error);
    e->AddFunctionName(functionName);
    e->ReportAndDelete();
}

namespace {
void ReportUnhandled(std::exception_ptr error)
{
    ErrorFromException(error)->ReportAndDelete();
}
} // namespace

void InstallErrorReporting()
{
    plat::SetUnhandledHandler(&ReportUnhandled);
}
