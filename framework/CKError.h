#pragma once
// The program's one error type. Errors are created on the heap and thrown by
// pointer; every function on the way up appends its name to the call stack, and
// the top-level handler reports and deletes the error.

#include <atomic>
#include <exception>
#include <optional>
#include <string>

// Error codes. Setting one (other than None) sets its message: 1 "Error
// allocating memory.", 2 "Error in vector math library routine.", 3 "Null
// pointer to input data.", any other value "Unknown error.".
namespace ErrorCode {
enum : int {
    None = 0,
    AllocatingMemory = 1,
    MathLibrary = 2,
    NullInputData = 3,
};
} // namespace ErrorCode

class CKError {
public:
    explicit CKError(const char* message);
    CKError(const char* message, const char* functionName);
    explicit CKError(int code);
    CKError(int code, const char* functionName);
    ~CKError() = default;

    CKError(const CKError&) = delete;
    CKError& operator=(const CKError&) = delete;

    void SetCode(int newCode);
    void SetMessage(const char* text);
    void AddFunctionName(const char* name);
    void SetCallStack(const char* text);
    CKError* Clone() const;

    // Shows the "Processing Error" box, which offers to write the details to
    // a file the user chooses; for a remote client's work (ReportsGoToErrorLog)
    // it appends the record to the error log instead and shows nothing. Any
    // thread.
    void Report();
    void ReportAndDelete();

    // Writes the "Time/Error/Call Stack" record; silent when the file cannot be
    // opened (callers that must tell the user check the result). Only into a
    // regular file, never through a symbolic link (platform/RegularFile.h);
    // why, when given, receives the words of such a refusal or the system's
    // reason for the failure.
    bool WriteToFile(const char* fileName, bool append, std::string* why = nullptr) const;

    // Appends the record to the error log through the one writer every line
    // of the log goes through: escaped (plain printable text, one record
    // never passing for several) and within the log's 10 MiB. A record the
    // log cannot take (no log is set, or it cannot be opened or written)
    // goes to the standard error instead, escaped the same way; the first
    // such record after each EnableErrorLog is preceded by a line that says
    // why. Shows nothing; any thread.
    void AppendToErrorLog() const;

    static bool EnableErrorLog();
    // A copy of the error-log file name, empty while none is set.
    static std::string GetErrorLogFileName();
    static void ReleaseErrorLog();

    int code = ErrorCode::None;
    // Null (nullopt) and empty are different: a null message writes "None specified".
    std::optional<std::string> message;
    std::optional<std::string> callStack;

    // The user has been shown this failure already in this run (one that
    // every later attempt repeats): Report shows no box for it again, while
    // a connected client's error log still gets the record.
    bool alreadyTold = false;

    const char* GetMessage() const { return message ? message->c_str() : nullptr; }
    const char* GetCallStack() const { return callStack ? callStack->c_str() : nullptr; }
};

// True while a remote TCP client is connected: reports go to the error log and
// information boxes become errors.
extern std::atomic<bool> gRemoteClientConnected;

// Marks the work of its thread, while it lives, as a remote client's command,
// or as what one set going on another thread (a message put into a queue
// under it carries the mark to the thread that serves it: CKThreadQueue,
// CKUIThread). The failures of that work are the client's: they go to the
// error log whether the client is still connected or has left, never to a
// box that would hold the thread until someone at the screen closes it.
// Scopes nest; the innermost wins (a scope of false ends the mark).
class CKClientCommandScope {
public:
    explicit CKClientCommandScope(bool fromClient);
    ~CKClientCommandScope();
    CKClientCommandScope(const CKClientCommandScope&) = delete;
    CKClientCommandScope& operator=(const CKClientCommandScope&) = delete;

    // Whether this thread's work is a client's command now.
    static bool Active();

private:
    bool previous_;
};

// Whether a report made on this thread goes to the error log rather than to
// a box: a client is connected, or the work is a client's command.
bool ReportsGoToErrorLog();

// Formats the record that WriteToFile writes, for the given local-time text.
std::string FormatErrorRecord(const CKError& error, const std::string& timeText);

// The process's allocation-failure handler (the new-handler). Never returns:
// it throws std::bad_alloc, the only exception a new-handler may throw, so the
// library's own callers of it keep working (a nothrow new returns null, a
// container gives up cleanly). Where errors are caught and reported, a
// std::bad_alloc becomes the CKError with code 1, "Error allocating memory."
// (ErrorFromException, ReportCaught).
[[noreturn]] void OnAllocationFailure();

// Turns whatever escaped a handler into an error to report: a CKError* is
// taken over, a std::bad_alloc becomes code 1, anything else a new error with
// its text.
CKError* ErrorFromException(std::exception_ptr error);

// For the catch (...) of a handler that reports what reaches it: the error
// made by ErrorFromException, with functionName appended (when not null),
// reported and deleted.
void ReportCaught(std::exception_ptr error, const char* functionName);

// Makes the platform's last-resort handler report errors like a top-level
// handler does. Safe to call more than once.
void InstallErrorReporting();
