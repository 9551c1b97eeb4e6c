#include "framework/CKAppState.h"

#include "framework/CKError.h"
#include "framework/CKFileFailure.h"
#include "framework/CKNumberText.h"
#include "platform/RegularFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <optional>
#include <string_view>
#include <unistd.h>

const char* const CKAppState::kSettingsFileName = "Lumivra settings.txt";
const char* const CKAppState::kStartupSettingsFileName = "Lumivra Startup Settings.config";
const char* const CKAppState::kFactorySettingsFileName = "Lumivra Factory Settings.config";
const char* const CKAppState::kTimeOriginKey = "Playback:time origin";

namespace {

// One lock for the current name and every file access. Both live for the
// whole process (constant-initialised, so usable from any static constructor).
std::mutex gStateLock;
std::optional<std::string> gFileName;

// The innermost ScopedFile of this thread, or null, and the name its errors
// give that file.
thread_local const std::string* tPinnedFile = nullptr;
thread_local const std::string* tPinnedShown = nullptr;

// The name an error gives `fileName`: what the pinned file stands for.
const std::string& ShownName(const std::string& fileName)
{
    return tPinnedFile && tPinnedShown && fileName == *tPinnedFile ? *tPinnedShown : fileName;
}
// The replacement its lines go to, when it pins one (a save's new file, which
// may be written in place and so cannot be appended to by name).
thread_local plat::FileReplacement* tPinnedWriter = nullptr;

[[noreturn]] void Raise(const char* message, const char* method)
{
    throw new CKError(message, method);
}

[[noreturn]] void RaiseForFile(const char* prefix, const std::string& fileName, const char* suffix,
                               const char* method)
{
    std::string text = prefix;
    text += " \"";
    text += fileName;
    text += "\"";
    text += suffix;
    throw new CKError(text.c_str(), method);
}

[[noreturn]] void RaiseForFile(const char* prefix, const std::string& fileName, const char* method)
{
    RaiseForFile(prefix, fileName, "", method);
}

// The file this thread acts on; call with gStateLock held. False when none.
bool TargetFile(std::string& fileName)
{
    if (tPinnedFile) {
        fileName = *tPinnedFile;
        return true;
    }
    if (!gFileName)
        return false;
    fileName = *gFileName;
    return true;
}

// Closes on every path; the write path checks fclose itself.
struct FileCloser {
    std::FILE* file = nullptr;
    ~FileCloser()
    {
        if (file)
            std::fclose(file);
    }
};

// "Error opening state file \"<path>\"", and why: the name is no regular
// file (or one too large to be a settings file), or the system refused it
// (errno as the failing call left it), for a read as for a write: the user
// has a file to mend, or a permission to ask for.
[[noreturn]] void RaiseRefused(const std::string& fileName, plat::FileRefusal refusal, const char* method,
                               int systemError = 0)
{
    std::string reason = plat::RefusalReason(refusal, CKAppState::kMaxFileBytes);
    if (reason.empty() && refusal == plat::FileRefusal::CannotOpen && systemError != 0)
        reason = std::strerror(systemError);
    if (reason.empty())
        RaiseForFile("Error opening state file", fileName, method);
    if (refusal == plat::FileRefusal::TooLarge)
        reason += ", more than any settings file holds";
    RaiseForFile("Error opening state file", fileName, (": " + reason + ".").c_str(), method);
}

// Opens the store's file; the caller holds gStateLock. Only a regular file,
// never written through a link, and read only when it is no larger than a
// settings file can be: a device, a pipe or a folder would keep the reader,
// and with it the lock, for good.
void OpenTarget(FileCloser& f, std::string& fileName, plat::FileAccess access, const char* method)
{
    if (!TargetFile(fileName))
        Raise("Null pointer to input file name.", method);
    plat::FileRefusal refusal = plat::FileRefusal::None;
    const bool read = access == plat::FileAccess::Read;
    f.file = plat::OpenRegularStream(fileName, access, refusal, read ? CKAppState::kMaxFileBytes : -1);
    if (!f.file) {
        const int error = errno;
        RaiseRefused(ShownName(fileName), refusal, method, error);
    }
}

// The bytes of an open settings file, read in blocks and never past the
// bound: a file that grows while it is read is read no further than a
// settings file can be.
class LineSource {
public:
    explicit LineSource(std::FILE* file) : file_(file) {}

    // The next whole line, line feed included; false at the end with
    // nothing read. A line longer than kMaxLineBytes is no line the store
    // wrote: it is read through without being held, and given as `tooLong`
    // with nothing in `line`.
    bool Next(std::string& line, bool& tooLong)
    {
        line.clear();
        tooLong = false;
        bool any = false;
        for (;;) {
            if (at_ == end_ && !Fill())
                return any;
            any = true;
            const char* begin = block_ + at_;
            const void* feed = std::memchr(begin, '\n', end_ - at_);
            const std::size_t take =
                feed ? static_cast<std::size_t>(static_cast<const char*>(feed) - begin) + 1 : end_ - at_;
            if (!tooLong && line.size() + take > static_cast<std::size_t>(CKAppState::kMaxLineBytes)) {
                tooLong = true;
                std::string().swap(line);
            }
            if (!tooLong)
                line.append(begin, take);
            at_ += take;
            if (feed)
                return true;
        }
    }

    // The next byte; false at the end.
    bool Next(char& c)
    {
        if (at_ == end_ && !Fill())
            return false;
        c = block_[at_++];
        return true;
    }

private:
    bool Fill()
    {
        at_ = end_ = 0;
        if (left_ == 0)
            return false;
        end_ = std::fread(block_, 1, static_cast<std::size_t>(std::min<long long>(sizeof block_, left_)), file_);
        left_ -= static_cast<long long>(end_);
        return end_ > 0;
    }

    std::FILE* file_;
    long long left_ = CKAppState::kMaxFileBytes;
    char block_[16384];
    std::size_t at_ = 0;
    std::size_t end_ = 0;
};

// The key matches when the line starts with it and it is followed by optional
// blanks and '='.
bool LineMatchesKey(const std::string& line, const char* key, std::size_t keyLength)
{
    if (line.compare(0, keyLength, key, keyLength) != 0)
        return false;
    std::size_t i = keyLength;
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
        ++i;
    return i < line.size() && line[i] == '=';
}

void AppendLine(const char* key, const std::string& valueText, const char* method)
{
    if (!key)
        Raise("Null pointer to input string.", method);
    std::string line = key;
    line += " = ";
    line += valueText;
    line += '\n';
    // A reader takes no longer line; none of the program's settings comes
    // near it (a file name is at most PATH_MAX).
    if (line.size() > static_cast<std::size_t>(CKAppState::kMaxLineBytes))
        Raise("Setting too long for a settings file.", method);

    std::lock_guard<std::mutex> lock(gStateLock);
    std::string fileName;
    if (tPinnedWriter && TargetFile(fileName)) {
        if (!tPinnedWriter->Append(line.data(), line.size())) {
            const int error = errno;
            RaiseForFile("Error writing to state file", fileName,
                         (": " + CKFileFailure::SystemWords(error) + tPinnedWriter->RoomWords(error) + ".").c_str(),
                         method);
        }
        return;
    }
    FileCloser f;
    OpenTarget(f, fileName, plat::FileAccess::Append, method);
    bool written = std::fwrite(line.data(), 1, line.size(), f.file) == line.size();
    int error = written ? 0 : errno;
    if (std::fclose(f.file) != 0 && written) {
        written = false;
        error = errno;
    }
    f.file = nullptr;
    if (!written)
        RaiseForFile("Error writing to state file", ShownName(fileName),
                     (": " + CKFileFailure::SystemWords(error) + ".").c_str(), method);
}

bool FindRest(const char* key, std::string& rest, const char* method)
{
    if (!key)
        Raise("Null pointer to input string.", method);
    std::size_t keyLength = std::strlen(key);
    if (keyLength == 0)
        return false;

    std::lock_guard<std::mutex> lock(gStateLock);
    std::string fileName;
    FileCloser f;
    OpenTarget(f, fileName, plat::FileAccess::Read, method);
    LineSource lines(f.file);
    std::string line;
    bool tooLong = false;
    while (lines.Next(line, tooLong)) {
        // The store never writes a NUL, nor a line longer than its bound; a
        // line holding one is no setting (its text would name one file and
        // open another), and one too long is not held to be looked at.
        if (tooLong || line.find('\0') != std::string::npos)
            continue;
        if (LineMatchesKey(line, key, keyLength)) {
            rest.assign(line, keyLength, std::string::npos);
            return true;
        }
    }
    return false;
}

// FindValueString's lookup on behalf of a caller, which appends its name.
bool FindRestFor(const char* key, std::string& rest, const char* caller)
{
    try {
        return FindRest(key, rest, "CKAppState::FindValueString");
    } catch (CKError* e) {
        e->AddFunctionName(caller);
        throw;
    }
}

// Finds the key's rest and the start of its first number: the first
// character that is a digit, '+', '-' or '.'. Also stops at "inf" and "nan",
// which the double and float writers produce for such values.
bool FindNumbers(const char* key, std::string& rest, const char*& numbers)
{
    if (!FindRestFor(key, rest, "CKAppState::GetValue"))
        return false;
    const char* p = rest.c_str();
    // Skip the " = " that separates the key from the value.
    while (*p && *p != '=')
        ++p;
    if (*p == '=')
        ++p;
    for (; *p; ++p) {
        if ((*p >= '0' && *p <= '9') || *p == '+' || *p == '-' || *p == '.')
            break;
        if (std::strncmp(p, "inf", 3) == 0 || std::strncmp(p, "nan", 3) == 0)
            break;
    }
    if (!*p)
        return false;
    numbers = p;
    return true;
}

std::string ProgramFolder(const char* method)
{
    std::string path(256, '\0');
    for (;;) {
        ssize_t n = ::readlink("/proc/self/exe", path.data(), path.size());
        if (n < 0)
            Raise("Error getting the program file name.", method);
        if (static_cast<std::size_t>(n) < path.size()) {
            path.resize(static_cast<std::size_t>(n));
            break;
        }
        path.resize(path.size() * 2);
    }
    std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return std::string();
    return path.substr(0, slash);
}

void SetFileNameInFolder(const char* name, const char* method)
{
    std::string path = ProgramFolder(method);
    path += '/';
    path += name;
    std::lock_guard<std::mutex> lock(gStateLock);
    gFileName = std::move(path);
}

} // namespace

void CKAppState::Initialize()
{
    SetFileNameInFolder(kSettingsFileName, "CKAppState::Initialize");
}

void CKAppState::SetFileNameToStartupSettings()
{
    SetFileNameInFolder(kStartupSettingsFileName, "CKAppState::SetFileNameToStartupSettings");
}

void CKAppState::SetFileNameToFactorySettings()
{
    SetFileNameInFolder(kFactorySettingsFileName, "CKAppState::SetFileNameToFactorySettings");
}

void CKAppState::SetFileName(const char* fileName)
{
    if (!fileName)
        return;
    std::string copy = fileName;
    std::lock_guard<std::mutex> lock(gStateLock);
    gFileName = std::move(copy);
}

std::string CKAppState::GetFileName()
{
    std::lock_guard<std::mutex> lock(gStateLock);
    return gFileName ? *gFileName : std::string();
}

std::string CKAppState::GetEffectiveFileName()
{
    std::lock_guard<std::mutex> lock(gStateLock);
    std::string fileName;
    TargetFile(fileName);
    return fileName;
}

std::string CKAppState::GetProgramFolder()
{
    return ProgramFolder("CKAppState::GetProgramFolder");
}

CKAppState::ScopedFile::ScopedFile(const char* fileName, plat::FileReplacement* writer)
{
    if (!fileName)
        return;
    name = fileName;
    active = true;
    previous = tPinnedFile;
    previousWriter = tPinnedWriter;
    tPinnedFile = &name;
    previousShown = tPinnedShown;
    tPinnedShown = nullptr;
    tPinnedWriter = writer;
}

CKAppState::ScopedFile::ScopedFile(const std::string& fileName, plat::FileReplacement* writer)
    : ScopedFile(fileName.c_str(), writer)
{
}

CKAppState::ScopedFile::ScopedFile(const char* fileName, const char* shownAs, plat::FileReplacement* writer)
    : ScopedFile(fileName, writer)
{
    if (active && shownAs) {
        shown = shownAs;
        tPinnedShown = &shown;
    }
}

CKAppState::ScopedFile::~ScopedFile()
{
    if (active) {
        tPinnedFile = previous;
        tPinnedShown = previousShown;
        tPinnedWriter = previousWriter;
    }
}

bool CKAppState::FileExists()
{
    std::lock_guard<std::mutex> lock(gStateLock);
    std::string fileName;
    if (!TargetFile(fileName))
        return false;
    // Something that is no settings file (a folder, a device, a pipe, a file
    // far too large) is there all the same: the recall that follows says what
    // it is, where "not found" would mislead. Nothing of it is opened here.
    plat::FileRefusal refusal = plat::FileRefusal::None;
    const int fd = plat::OpenRegularFile(fileName, plat::FileAccess::Read, refusal, kMaxFileBytes);
    if (fd >= 0)
        ::close(fd);
    return refusal != plat::FileRefusal::CannotOpen;
}

void CKAppState::ResetContents()
{
    const char* method = "CKAppState::ResetContents";
    std::lock_guard<std::mutex> lock(gStateLock);
    std::string fileName;
    FileCloser f;
    // Emptied only once it has passed the checks: a refused save keeps what
    // the name held.
    OpenTarget(f, fileName, plat::FileAccess::Write, method);
}

void CKAppState::BeginReplacement(plat::FileReplacement& replacement)
{
    const char* method = "CKAppState::BeginReplacement";
    std::lock_guard<std::mutex> lock(gStateLock);
    std::string fileName;
    if (!TargetFile(fileName))
        Raise("Null pointer to input file name.", method);
    plat::FileRefusal refusal = plat::FileRefusal::None;
    // A clash of the hidden new file's name says nothing of the user's file.
    if (!replacement.Begin(fileName, refusal))
        RaiseRefused(fileName, refusal, method, errno == EEXIST ? 0 : errno);
}

void CKAppState::SetRawValue(const char* key, const std::string& valueText)
{
    AppendLine(key, valueText, "CKAppState::SetRawValue");
}

void CKAppState::SetValue(const char* key, bool value)
{
    AppendLine(key, value ? "1" : "0", "CKAppState::SetValue");
}

void CKAppState::SetValue(const char* key, int value)
{
    AppendLine(key, std::to_string(value), "CKAppState::SetValue");
}

void CKAppState::SetValue(const char* key, float value)
{
    AppendLine(key, CKNumberText::FormatGeneral(value, 9), "CKAppState::SetValue");
}

void CKAppState::SetValue(const char* key, double value)
{
    AppendLine(key, CKNumberText::FormatGeneral(value, 17), "CKAppState::SetValue");
}

void CKAppState::SetValue(const char* key, const char* value)
{
    const char* method = "CKAppState::SetValue";
    if (!value)
        Raise("Null pointer to input string.", method);
    SetValue(key, std::string(value));
}

void CKAppState::SetValue(const char* key, const std::string& value)
{
    const char* method = "CKAppState::SetValue";
    // A line break would end the line early and could plant a line for
    // another key; a text value must stay on its own line.
    if (value.find_first_of("\r\n") != std::string::npos)
        Raise("Invalid character in text value.", method);
    AppendLine(key, "\"" + value + "\"", method);
}

void CKAppState::SetValue(const char* key, const CKRect& value)
{
    std::string text = std::to_string(value.top) + " " + std::to_string(value.left) + " " +
                       std::to_string(value.bottom) + " " + std::to_string(value.right);
    AppendLine(key, text, "CKAppState::SetValue");
}

void CKAppState::SetValue(const char* key, const CKPoint& value)
{
    AppendLine(key, std::to_string(value.x) + " " + std::to_string(value.y),
               "CKAppState::SetValue");
}

bool CKAppState::FindValueString(const char* key, std::string& rest)
{
    return FindRest(key, rest, "CKAppState::FindValueString");
}

bool CKAppState::HoldsKeyWithPrefix(const std::vector<std::string>& prefixes)
{
    const char* method = "CKAppState::HoldsKeyWithPrefix";
    std::lock_guard<std::mutex> lock(gStateLock);
    std::string fileName;
    FileCloser f;
    OpenTarget(f, fileName, plat::FileAccess::Read, method);
    // Each line's first characters, judged when the line ends.
    auto isSetting = [&prefixes](std::string_view line) {
        for (const std::string& prefix : prefixes) {
            if (prefix.empty() || line.substr(0, prefix.size()) != prefix)
                continue;
            const std::size_t equals = line.find('=', prefix.size());
            if (equals == std::string_view::npos)
                continue;
            bool printable = true, blank = true;
            for (char c : line.substr(prefix.size(), equals - prefix.size())) {
                printable = printable && c >= 0x20 && c <= 0x7e;
                blank = blank && c == ' ';
            }
            if (printable && !blank)
                return true;
        }
        return false;
    };
    constexpr std::size_t kLineStart = 1023;
    std::string head;
    LineSource bytes(f.file);
    char c = 0;
    while (bytes.Next(c)) {
        if (c == '\n') {
            if (isSetting(head))
                return true;
            head.clear();
        } else if (head.size() < kLineStart) {
            head += c;
        }
    }
    return isSetting(head);
}

bool CKAppState::GetValue(const char* key, bool& value)
{
    std::string rest;
    const char* p = nullptr;
    if (!FindNumbers(key, rest, p))
        return false;
    int number = 0;
    if (!CKNumberText::ScanInt(p, number))
        return false;
    value = number != 0;
    return true;
}

bool CKAppState::GetValue(const char* key, int& value)
{
    std::string rest;
    const char* p = nullptr;
    if (!FindNumbers(key, rest, p))
        return false;
    return CKNumberText::ScanInt(p, value);
}

bool CKAppState::GetValue(const char* key, float& value)
{
    std::string rest;
    const char* p = nullptr;
    if (!FindNumbers(key, rest, p))
        return false;
    return CKNumberText::ScanFloat(p, value);
}

bool CKAppState::GetValue(const char* key, double& value)
{
    std::string rest;
    const char* p = nullptr;
    if (!FindNumbers(key, rest, p))
        return false;
    return CKNumberText::ScanDouble(p, value);
}

bool CKAppState::GetValue(const char* key, std::string& value)
{
    std::string rest;
    if (!FindRestFor(key, rest, "CKAppState::GetValue"))
        return false;
    // Between the first and the last quote, so a value that holds quotes of
    // its own comes back whole.
    std::size_t first = rest.find('"');
    if (first == std::string::npos)
        return false;
    std::size_t last = rest.rfind('"');
    if (last == first)
        return false;
    value.assign(rest, first + 1, last - first - 1);
    return true;
}

bool CKAppState::GetValue(const char* key, CKRect& value)
{
    std::string rest;
    const char* p = nullptr;
    if (!FindNumbers(key, rest, p))
        return false;
    int* fields[] = {&value.top, &value.left, &value.bottom, &value.right};
    for (int* field : fields) {
        if (!CKNumberText::ScanInt(p, *field))
            return false;
    }
    return true;
}

bool CKAppState::GetValue(const char* key, CKPoint& value)
{
    std::string rest;
    const char* p = nullptr;
    if (!FindNumbers(key, rest, p))
        return false;
    return CKNumberText::ScanInt(p, value.x) && CKNumberText::ScanInt(p, value.y);
}
