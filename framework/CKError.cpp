#include "framework/CKError.h"

#include "framework/CKFileFailure.h"

#include "platform/Prompter.h"
#include "platform/RegularFile.h"
#include "platform/Sys.h"
#include "platform/Unhandled.h"

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <mutex>
#include <new>
#include <stdexcept>
#include <string_view>
#include <unistd.h>

std::atomic<bool> gRemoteClientConnected{false};

namespace {
thread_local bool tClientCommand = false;
} // namespace

CKClientCommandScope::CKClientCommandScope(bool fromClient) : previous_(tClientCommand)
{
    tClientCommand = fromClient;
}

CKClientCommandScope::~CKClientCommandScope()
{
    tClientCommand = previous_;
}

bool CKClientCommandScope::Active()
{
    return tClientCommand;
}

bool ReportsGoToErrorLog()
{
    return tClientCommand || gRemoteClientConnected.load();
}

namespace {
// Guards the log's name and its file: records of two threads never mix, and
// the size checked is the size written to.
std::mutex gErrorLogLock;
std::optional<std::string> gErrorLogFileName;
// The log has reached its limit in this run: nothing more goes to it.
bool gErrorLogFull = false;
// Why the log is not written has been said since the last EnableErrorLog.
bool gErrorLogRefusalTold = false;

// The error log stops growing here: a client that sends nothing but
// malformed commands must not fill the disk. The record that would pass the
// limit is replaced by the notice below, and nothing more is written until
// the next program start, which begins a new log when it finds the old one
// full (EnableErrorLog).
constexpr std::size_t kErrorLogLimitBytes = 10 * 1024 * 1024;
constexpr std::string_view kErrorLogFullLine =
    "The error log is full (10 MiB): nothing more is written to it until the program starts again.\n";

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
    copy->alreadyTold = alreadyTold;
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

bool CKError::WriteToFile(const char* fileName, bool append, std::string* why) const
{
    if (!fileName)
        return false;
    plat::FileRefusal refusal = plat::FileRefusal::None;
    std::FILE* f = plat::OpenRegularStream(fileName, append ? plat::FileAccess::Append : plat::FileAccess::Write,
                                           refusal);
    if (!f) {
        const int error = errno;
        if (why)
            *why = CKFileFailure::Why(refusal, error);
        return false;
    }
    std::string record = FormatErrorRecord(*this, LocalTimeText());
    bool ok = std::fwrite(record.data(), 1, record.size(), f) == record.size();
    int error = ok ? 0 : errno;
    if (std::fclose(f) != 0 && ok) {
        ok = false;
        error = errno;
    }
    if (!ok && why)
        *why = CKFileFailure::SystemWords(error);
    return ok;
}

namespace {

// The text as the error log writes it. Clients' bytes get into the log
// through parse errors, which quote the command: printable ASCII stays as it
// is, a backslash is doubled, a tab, carriage return or line feed becomes \t,
// \r or \n (a line feed is kept where keepLineFeeds says so: the call
// stack's names end with one), any other byte \xHH. The log is thus plain
// text, and no record can pass itself off as several.
std::string EscapeForErrorLog(std::string_view text, bool keepLineFeeds)
{
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\\') {
            out += "\\\\";
        } else if (c == '\n') {
            out += keepLineFeeds ? "\n" : "\\n";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c == '\r') {
            out += "\\r";
        } else if (byte >= 0x20 && byte < 0x7f) {
            out += c;
        } else {
            static constexpr char kHex[] = "0123456789ABCDEF";
            out += "\\x";
            out += kHex[byte >> 4];
            out += kHex[byte & 0xf];
        }
    }
    return out;
}

// The log's record: the message on one line whatever it holds, the call
// stack one name a line.
std::string FormatErrorLogRecord(const CKError& error, const std::string& timeText)
{
    std::string record = "Time: " + EscapeForErrorLog(timeText, false) + "\n";
    record += "Error: ";
    record += error.message ? EscapeForErrorLog(*error.message, false) : std::string("None specified");
    record += "\nCall Stack: ";
    record += error.callStack ? EscapeForErrorLog(*error.callStack, true) : std::string("None specified");
    record += "\n\n\n";
    return record;
}

// A record the log cannot take goes to the standard error, so that a
// failure with nowhere else to go still leaves its trace; the first one after
// each EnableErrorLog comes after a line that says why the log is not
// written. The caller holds gErrorLogLock.
void RecordToStandardError(const std::string& record, const std::string& why)
{
    if (!gErrorLogRefusalTold) {
        gErrorLogRefusalTold = true;
        if (gErrorLogFileName)
            std::fprintf(stderr, "The error log \"%s\" is not written: %s.\n", gErrorLogFileName->c_str(),
                         why.c_str());
        else
            std::fprintf(stderr, "No error log is open: %s.\n", why.c_str());
    }
    std::fwrite(record.data(), 1, record.size(), stderr);
    std::fflush(stderr);
}

// A log is full when it ends with the notice, or has no room left for it.
// Read only when it is a regular file: a pipe by its name would hold the
// reading thread until someone wrote to it.
bool IsFullLog(const char* fileName)
{
    plat::FileRefusal refusal = plat::FileRefusal::None;
    std::FILE* f = plat::OpenRegularStream(fileName, plat::FileAccess::Read, refusal);
    if (!f)
        return false;
    const std::string_view notice = kErrorLogFullLine;
    bool full = false;
    if (std::fseek(f, 0, SEEK_END) == 0) {
        const long size = std::ftell(f);
        if (size < 0 || static_cast<unsigned long>(size) + notice.size() > kErrorLogLimitBytes) {
            full = true;
        } else if (static_cast<unsigned long>(size) >= notice.size() &&
                   std::fseek(f, size - static_cast<long>(notice.size()), SEEK_SET) == 0) {
            std::string tail(notice.size(), '\0');
            full = std::fread(tail.data(), 1, tail.size(), f) == tail.size() && tail == notice;
        }
    }
    std::fclose(f);
    return full;
}

// Appends the error's record to the log, within its limit; where the log
// cannot take it, to the standard error.
void AppendRecordToErrorLog(const CKError& error)
{
    std::lock_guard<std::mutex> lock(gErrorLogLock);
    if (gErrorLogFull)
        return;
    const std::string record = FormatErrorLogRecord(error, LocalTimeText());
    if (!gErrorLogFileName) {
        RecordToStandardError(record, "its records go to the standard error");
        return;
    }
    // Anyone may have put something by the log's name into the current
    // folder: a record goes only into a regular file, never through a link.
    plat::FileRefusal refusal = plat::FileRefusal::None;
    std::FILE* f = plat::OpenRegularStream(*gErrorLogFileName, plat::FileAccess::Append, refusal);
    if (!f) {
        RecordToStandardError(record, CKFileFailure::Why(refusal, errno));
        return;
    }
    const std::string_view notice = kErrorLogFullLine;
    long size = -1;
    if (std::fseek(f, 0, SEEK_END) == 0)
        size = std::ftell(f);
    bool written = true;
    if (size < 0) {
        // A log whose size cannot be told cannot be bounded either.
        gErrorLogFull = true;
    } else if (static_cast<std::size_t>(size) + record.size() + notice.size() > kErrorLogLimitBytes) {
        if (static_cast<std::size_t>(size) + notice.size() <= kErrorLogLimitBytes)
            std::fwrite(notice.data(), 1, notice.size(), f);
        gErrorLogFull = true;
    } else {
        written = std::fwrite(record.data(), 1, record.size(), f) == record.size() && std::fflush(f) == 0;
    }
    int writeError = written ? 0 : errno;
    // A disk that is full takes none of the record, or only part of it: the
    // part goes again (the log holds whole records only), and the whole
    // record goes where it can be read.
    [[maybe_unused]] const int cut =
        written || size < 0 ? 0 : ::ftruncate(::fileno(f), static_cast<off_t>(size));
    if (std::fclose(f) != 0 && written) {
        written = false;
        writeError = errno;
    }
    if (!written)
        RecordToStandardError(record, CKFileFailure::SystemWords(writeError));
}

} // namespace

void CKError::AppendToErrorLog() const
{
    AppendRecordToErrorLog(*this);
}

bool CKError::EnableErrorLog()
{
    std::lock_guard<std::mutex> lock(gErrorLogLock);
    gErrorLogFileName = "Lumivra error log.txt";
    gErrorLogFull = false;
    gErrorLogRefusalTold = false;
    // A log that a run before filled makes way for a new one.
    if (IsFullLog(gErrorLogFileName->c_str())) {
        plat::FileRefusal refusal = plat::FileRefusal::None;
        if (std::FILE* f = plat::OpenRegularStream(*gErrorLogFileName, plat::FileAccess::Write, refusal))
            std::fclose(f);
    }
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
    gErrorLogFull = false;
}

void CKError::Report()
{
    if (ReportsGoToErrorLog()) {
        // A remote client cannot answer a box, and a box would hold every
        // later client's command behind it: the record goes to the log.
        AppendRecordToErrorLog(*this);
        return;
    }
    if (alreadyTold)
        return;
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
    std::string why;
    if (!WriteToFile(path->c_str(), false, &why)) {
        // The user asked for the details; losing them silently would mislead.
        plat::MessageBoxRequest failed;
        failed.text = "The error details could not be written to the file \"" + *path + "\"" +
                      (why.empty() ? "." : ": " + why + ".");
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
