#pragma once
// The process-wide settings store.
//
// A settings file holds one text line per setting: the key, " = ", the value
// and a line feed. Keys are a component prefix, a colon and an item name
// ("Playback:RBW", "DataManager:Input file"); each engine writes and reads its
// own keys in its SaveSettings, RecallSettings and Preset, on its own worker
// thread. Saving starts from an empty new file and only appends.
//
// Value text, always with '.' as the decimal point whatever the process locale:
//   bool       1 or 0 (on reading, any non-zero integer is true)
//   int        decimal integer
//   float      "%.9g"   } both come back bit for bit; readers also take any
//   double     "%.17g"  } other decimal or exponent form ("%e" of older files)
//   text       the text between double quotes (the line within kMaxLineBytes)
//   rectangle  top left bottom right
//   point      x y
//   date-time  year month day hour minute seconds microseconds, under the
//              fixed key "Playback:time origin" (microseconds rounded)
//
// A line matches a key only when the key is followed by optional blanks and
// "=", so "Playback:Save persspec" never finds "Playback:Save persspec
// interval". The first matching line wins; a missing key or a value that
// cannot be read leaves the caller's value as it was.
//
// Which file: the store has a current file name (set by Initialize and the
// SetFileName... functions). A save, recall or preset is a broadcast: the
// command points the store at a file and posts a message to every worker
// that keeps settings, and the workers run later, each on its own thread. By
// then another command may already have switched the current name. So the
// command sends the name with its messages, and each receiver pins it for the
// length of its handler with a ScopedFile (CKSettingsMessage::Serve):
//
//     // command (any thread)
//     CKAppState::SetFileName(path);
//     ... post MsgRecallSettings with a copy of path to each worker ...
//
//     // receiver (worker thread)
//     CKAppState::ScopedFile target(pathFromMessage);
//     engine->RecallSettings();                    // every GetValue reads path
//
// A save is whole or not at all (CKSettingsSave): its messages pin a new file
// beside the one named, which every SetValue appends to, and which replaces
// the named file once each worker has written its lines.
//
// While a ScopedFile lives, every store call made on its thread (SetValue,
// GetValue, FindValueString, FileExists, ResetContents) acts on its file;
// other threads are not affected. ScopedFiles nest: the innermost wins, and
// each restores the one before when it ends. A ScopedFile of a null name pins
// nothing, so the current name is used as before.
//
// One lock guards the current name and every file access: lines of concurrent
// writers never tear, and a reader never sees half a line. Functions that
// read the current name return a copy taken under the lock.
//
// Errors are heap CKErrors thrown by pointer, code 0, with "CKAppState::<Method>"
// on the call stack:
//   "Null pointer to input string."       null key, text value or output
//   "Null pointer to input file name."    no current file
//   "Error opening state file \"<path>\": <why>." the file cannot be opened
//                                         (the system's reason), the name is
//                                         no regular file (a folder, a pipe,
//                                         a device, ...), a write's name is a
//                                         symbolic link, or a read's file is
//                                         larger than kMaxFileBytes
//
// Which files: only a regular file is read or written (platform/RegularFile.h).
// A read is refused at once for anything else, so a name such as /dev/zero or
// a FIFO cannot hold the store's lock for good, and reads no further than
// kMaxFileBytes. A write never goes through a symbolic link in the file's own
// name, and ResetContents empties a file only once it has passed the checks.
//   "Error writing to state file \"<path>\": <why>." with the system's reason
//   "Invalid character in text value."    a text value holding a line break
//   "Setting too long for a settings file." a line longer than kMaxLineBytes
//   "Invalid second number in the time."  a date-time whose seconds are not
//                                         finite or beyond the int range
// A file that does not exist is an error for GetValue (not a missing key), so
// callers test FileExists before a recall or preset.

#include "framework/CKGeometry.h"

#include <string>
#include <vector>

class CKDateTime;
namespace plat {
class FileReplacement;
}

class CKAppState {
public:
    CKAppState() = delete;

    // The current file becomes "<program folder>/Lumivra settings.txt".
    static void Initialize();
    // The current file becomes a copy of fileName; a null name changes nothing.
    static void SetFileName(const char* fileName);
    // "<program folder>/Lumivra Startup Settings.config" and
    // "<program folder>/Lumivra Factory Settings.config".
    static void SetFileNameToStartupSettings();
    static void SetFileNameToFactorySettings();
    // A copy of the current name; empty before Initialize.
    static std::string GetFileName();
    // The file this thread's store calls act on now: its innermost ScopedFile,
    // else the current name.
    static std::string GetEffectiveFileName();
    // The folder of the running program file, with no trailing '/'.
    static std::string GetProgramFolder();

    static const char* const kSettingsFileName;        // "Lumivra settings.txt"
    static const char* const kStartupSettingsFileName; // "Lumivra Startup Settings.config"
    static const char* const kFactorySettingsFileName; // "Lumivra Factory Settings.config"
    static const char* const kTimeOriginKey;           // "Playback:time origin"
    // No settings file comes near this; a larger file is no settings file.
    static constexpr long long kMaxFileBytes = 16LL << 20;
    // Nor any line: the longest the store writes is a key and a file name
    // (PATH_MAX, 4096 bytes). SetValue refuses a longer one, and a reader
    // passes over a longer line as no setting, without holding it.
    static constexpr long long kMaxLineBytes = 16LL << 10;

    // Pins the file of this thread's store calls; see the top of this header.
    class ScopedFile {
    public:
        // With a `writer`, the lines SetValue adds go to it (a save's new
        // file, CKSettingsSave) rather than to the file by name; reads still
        // read fileName.
        explicit ScopedFile(const char* fileName, plat::FileReplacement* writer = nullptr);
        explicit ScopedFile(const std::string& fileName, plat::FileReplacement* writer = nullptr);
        // The same, and the store's errors name the file `shownAs` (when not
        // null) instead of fileName.
        ScopedFile(const char* fileName, const char* shownAs, plat::FileReplacement* writer);
        ~ScopedFile();
        ScopedFile(const ScopedFile&) = delete;
        ScopedFile& operator=(const ScopedFile&) = delete;

    private:
        std::string name;
        std::string shown;
        bool active = false;
        const std::string* previous = nullptr;
        const std::string* previousShown = nullptr;
        plat::FileReplacement* previousWriter = nullptr;
    };

    // True when the file can be opened for reading, and also when the name
    // stands for something a read refuses (a folder, a device, a file too
    // large), so that the recall which follows says what it is; false when
    // there is nothing by that name, it cannot be opened, or there is no
    // current file. Opens nothing that is no regular file.
    static bool FileExists();
    // Empties the file, creating it when needed; a name that is a symbolic
    // link or no regular file is refused and left as it was.
    static void ResetContents();
    // The start of a save that is whole or not at all (CKSettingsSave): a
    // new, empty file beside this thread's file, which the save's lines go to
    // and which takes the old one's place only once they are all written. A
    // name that is a symbolic link or no regular file, or a new file that
    // cannot be made, raises the open error with the file's name, and the
    // old file stays as it was.
    static void BeginReplacement(plat::FileReplacement& replacement);

    // Appends one line "key = value".
    static void SetValue(const char* key, bool value);
    static void SetValue(const char* key, int value);
    static void SetValue(const char* key, float value);
    static void SetValue(const char* key, double value);
    static void SetValue(const char* key, const char* value);
    static void SetValue(const char* key, const std::string& value);
    static void SetValue(const char* key, const CKRect& value);
    static void SetValue(const char* key, const CKPoint& value);
    // Under "Playback:time origin". Built with the date-time type (signal
    // library); only code linked with it can call these two.
    static void SetValue(const CKDateTime& value);

    // True when the key was found and its value read completely. On false the
    // value is left as it was, except that a rectangle or point keeps the
    // fields read before the reading stopped.
    static bool GetValue(const char* key, bool& value);
    static bool GetValue(const char* key, int& value);
    static bool GetValue(const char* key, float& value);
    static bool GetValue(const char* key, double& value);
    static bool GetValue(const char* key, std::string& value);
    static bool GetValue(const char* key, CKRect& value);
    static bool GetValue(const char* key, CKPoint& value);
    static bool GetValue(CKDateTime& value);

    // The lookup behind every GetValue: on a match, rest receives the rest of
    // the first matching line, from right after the key to and including its
    // line feed (" = 5025\n"). An empty key finds nothing.
    static bool FindValueString(const char* key, std::string& rest);

    // True when some line of the file is a setting whose key is one of
    // `prefixes` followed by an item name: the line starts with the prefix,
    // and printable text that is not only blanks stands between it and the
    // first '=' ("Playback:RBW = 1000" for "Playback:"). Only the first 1023
    // characters of a line are looked at, so a file that is no settings file
    // (a picture, a recording) is read once in small pieces. A file that
    // cannot be opened raises "Error opening state file \"<path>\": <why>.".
    static bool HoldsKeyWithPrefix(const std::vector<std::string>& prefixes);

    // Appends "key = valueText" with the value text as given (no quotes); for
    // value kinds built outside the framework, such as the date-time.
    static void SetRawValue(const char* key, const std::string& valueText);
};
