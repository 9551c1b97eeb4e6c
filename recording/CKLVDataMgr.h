#pragma once
// The data manager: owner of the input recording and the only reader of
// recordings for the other engines. It holds the input file name (or a pair
// of separately named I and Q kiq files), the reference waveform file of the
// waveform search, the switches that replace a file's time and frequency
// origins by the user's, and the options of the text and WARP readers.
//
// Other threads reach it only through get and set requests on its own worker
// thread (CKLVDataMgrThread): file information (a new CKFileInfo the
// requester owns), markers (a new CKFileMarkerList), blocks of samples
// (a DataReadRequest filled in place) and the trial read. It picks the reader
// of every request from the file name; the samples go straight into the
// request's own array (its buffer kept when the block fits it). The kiq
// pair's reader keeps its files open and headers parsed between reads, the
// text reader its scan, until a new name is set; the other readers open,
// read and close the file each time. It tells
// the engines when a new recording is selected (MsgResetForNewFile), and saves
// and recalls its eleven "DataManager:" settings.
//
// Errors are heap CKErrors that pass to the requester, each with
// "CKLVDataMgr::<Method>" on the call stack.

#include "framework/CKBoundParamIds.h"
#include "recording/CKKIQFile.h"
#include "recording/CKKIQPairReader.h"
#include "recording/CKTxtIQInputFile.h"
#include "recording/InputFileType.h"
#include "signal/CKDateTime.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

class CKFileInfo;
class CKFileMarkerList;
class CKGetSetData;
class CKStatusBar;
class CKError;
class DataReadRequest;

// Parameter ids of the data manager's get/set requests. The two that the
// framework's bound gets send come from CKBoundParamIds.h.
enum class DataMgrParam : int {
    StatusBar = 1,            // set, pointer: the main window's status bar
    InputFileType = 2,        // get, int: InputFileType of the current input
    UseSeparateIQFiles = 3,   // set/get, bool
    InputIFile = 4,           // set/get, string (set: no broadcast)
    InputQFile = 5,           // set/get, string (set: broadcasts)
    InputFile = 6,            // set/get, string (set: broadcasts)
    FileInfo = CKBoundParamId::kDataMgrFileInfo,       // get, a new CKFileInfo of the input (7)
    FileMarkers = CKBoundParamId::kDataMgrFileMarkers, // get, a new CKFileMarkerList of the input (8)
    ReadData = 9,             // set, DataReadRequest filled in place
    BaseFileName = 10,        // get, string
    FileReadable = 11,        // get, bool
    KeepSettingOnNewFile = 12, // set/get, bool
    ProgramFolder = 13,       // get, string
    WaveformFile = 14,        // set/get, string
    WaveformFileInfo = 15,    // get, a new CKFileInfo of the waveform file
    ReadWaveformData = 16,    // set, DataReadRequest on the waveform file
    UseFileTimeOrigin = 17,   // set/get, bool
    UserTimeOrigin = 18,      // set: pointer to a CKDateTime (copied); get: a new CKDateTime the requester owns
    UseFileFreqOrigin = 19,   // set/get, bool
    UserFreqOrigin = 20,      // set/get, double
    TextDataFormat = 21,      // set/get, int 1..4
    TextSampleRate = 22,      // set/get, double
    WARPNullDCOffset = 23,    // set/get, bool
    // get, int: the trial read of the current input (its KIQHeaderStatus),
    // run on the data manager thread like every other read.
    TestReadFile = 24,
    // get, double: the scale factor of the Q file of a kiq input (the file
    // information carries the I file's).
    QFileScaleFactor = 25,
    // The input the user opens (the Input dialog's Apply, the remote
    // Playback:File), tried before it is taken (CKLVDataMgr::OpenInput):
    // set, pointer to a CKInputChoice. Its keep flag (when it gives one)
    // tells the engines and becomes the data manager's, and a text name's
    // layout and rate become the text reader's and a WARP name's DC switch
    // the WARP reader's, only when the choice is opened.
    OpenInputChoice = 28,
};

// A whole input as the user chooses it: a pair of separately named I and Q
// kiq files, or one name of any format (a kiq name stands for its pair).
struct CKInputChoice {
    bool separate = false;
    std::string iName; // separate only
    std::string qName; // separate only
    std::string name;  // one name only
    // The keep flag of the new input; none: the one in force, which stays.
    std::optional<bool> keepSettings;
    // A text or CSV name: its column layout (1..4) and the user's sample rate
    // in Hz; 0 keeps what the text reader has.
    int textFormat = 0;
    double textSampleRate = 0.0;
    // A WARP recording's DC-offset switch, when the choice gives one: the
    // WARP reader's once the choice is opened, before any engine hears of
    // it, so that every read of the new recording has it.
    std::optional<bool> warpNullDCOffset;
};

class CKLVDataMgr {
public:
    // The settings keys, in the order they are saved.
    static constexpr const char* kKeyUseSeparateIQFiles = "DataManager:Use separate IQ files";
    static constexpr const char* kKeyInputIFile = "DataManager:Input I file";
    static constexpr const char* kKeyInputQFile = "DataManager:Input Q file";
    static constexpr const char* kKeyInputFile = "DataManager:Input file";
    static constexpr const char* kKeyWaveformFile = "DataManager:Waveform file";
    static constexpr const char* kKeyUseFileTimeOrigin = "DataManager:Use file time origin";
    static constexpr const char* kKeyUserTimeOrigin = "DataManager:User time origin";
    static constexpr const char* kKeyUseFileFreqOrigin = "DataManager:Use file freq origin";
    static constexpr const char* kKeyUserFreqOrigin = "DataManager:User freq origin";
    static constexpr const char* kKeyWARPNullDCOffset = "DataManager:WARP null dc offset";
    static constexpr const char* kKeyKeepSettingOnNewFile = "DataManager:Keep setting on new file";

    // Why a text or CSV recording is refused while no column layout has been
    // chosen for it.
    static constexpr const char* kTextLayoutText =
        "A text or CSV recording needs its column layout, which is chosen in the Input dialog (File > Input "
        "File...).";

    // What begins the refusal of an input that cannot be read; a line that
    // says why follows.
    static constexpr const char* kCannotLoadText = "Input file cannot be loaded.\n";

    // The warning after a trial read that found header values missing or
    // impossible: the recording is open, with default values for them. An
    // open from the Input dialog, from a client or at start says the first;
    // a recall, which opens what the file names, the second.
    static constexpr const char* kHeaderDefaultsText =
        "One or more input file header parameters may be missing or corrupt. \nThe default values will be used";
    static constexpr const char* kHeaderLoadedText =
        "One or more input file header parameters may be missing or corrupt. \nThe input file is loaded.";

    // Points read by the trial read.
    static constexpr int kTestReadPoints = 1024;

    // `startupInput` (may be null) is the recording named on the command
    // line, kept unchanged beside the input until OpenStartupInput opens it:
    // until then there is no input, nothing is read and nothing broadcast.
    explicit CKLVDataMgr(const char* startupInput);
    CKLVDataMgr(const CKLVDataMgr&) = delete;
    CKLVDataMgr& operator=(const CKLVDataMgr&) = delete;

    // ---- any thread ----
    // Whether an input is set: with separate I and Q files both names must
    // be non-empty, otherwise the single name. Kept with every change of the
    // names, so a reader sees the state before or after a change.
    bool IsFileSelected() const { return fileSelected.load(); }
    // Copies of the names, taken under the names' lock.
    std::string GetInputFileName() const;
    std::string GetIFileName() const;
    std::string GetQFileName() const;
    bool UsesSeparateIQFiles() const { return useSeparateIQFiles.load(); }
    // The status bar handed over by the main window; null until then.
    CKStatusBar* GetStatusBar() const { return statusBar.load(); }
    // The recording named on the command line waits to be opened: true from
    // construction until OpenStartupInput has opened or refused it.
    bool HasStartupInput() const { return startupInputWaiting.load(); }
    // Its name as the command line gave it (empty for none); never changes.
    const std::string& GetStartupInput() const { return startupInput; }

    // ---- data manager thread ----
    // Requests: switch on the parameter id; a get fills the record's value
    // and kind. "Unknown parameter type." for an unknown id, a get of a
    // set-only id, a set of a get-only id, or a value of the wrong kind.
    void SetParam(CKGetSetData* record);
    void GetParam(CKGetSetData* record);
    void SaveSettings();
    void RecallSettings();
    void Preset();

    // Name setters; a null name raises "Attempt to set I file name to a Null
    // string." (Q file, file, waveform file alike). The Q name and the
    // single name broadcast the new recording with `keepSettings`.
    void SetIFileName(const char* name);
    void SetQFileName(const char* name, bool keepSettings);
    void SetFileName(const char* name, bool keepSettings);
    void SetWaveformFileName(const char* name);
    void SetUserTimeOrigin(const CKDateTime* origin);
    void SetUseSeparateIQFiles(bool separate);
    // Opens the input the user chose: its file information and a trial read
    // of its first 1,024 points must succeed (a kiq header without rate and
    // span fails too) before it replaces the input in use, whole (the
    // separate-files switch and the names at once), with one broadcast of
    // MsgResetForNewFile with the choice's keep flag (or the one in force),
    // which becomes the one in force. A text name is read with the
    // choice's layout and rate, or the text reader's when the choice gives
    // none; without either it is refused with kTextLayoutText. An input that
    // cannot be read changes nothing: the one in use stays, the text reader
    // keeps its layout and rate, and the error raised is "Input file cannot
    // be loaded." followed by a line that says why. A relative name is made
    // absolute against the working folder it is read from, so the input and
    // every setting that stores it name the same file from any folder.
    void OpenInput(const CKInputChoice& chosen);
    // Whether `error` is OpenInput's refusal of a text recording for want of
    // a column layout (kTextLayoutText, then the file's name).
    static bool IsTextLayoutRefusal(const CKError* error);
    // Opens the recording named on the command line as the Input dialog's
    // Apply opens a file (OpenInput, with the keep flag in force, then the
    // warning about missing header values), once: the start-up sends it
    // after the startup settings recall, so it wins over the startup file's
    // input while the file's other settings stay. One that cannot be read is
    // refused with one box ("Input file cannot be loaded." and why) and
    // leaves the input as it was. Nothing when no recording waits.
    void OpenStartupInput();

    // The reader of the current input.
    InputFileType GetInputFileType() const;

    // File information, markers and samples of a recording named by the I
    // and Q names (separate files) or the single name; a new object that the
    // caller owns, or the request filled in place. ReadFileData returns the
    // kiq header status (KIQHeaderStatus::Complete for the other formats);
    // with KIQHeaderStatus::NoRateNoSpan nothing is read and the request
    // keeps what it held.
    CKFileInfo* GetFileInfo(const std::string& iName, const std::string& qName, const std::string& name,
                            bool separate);
    CKFileMarkerList* GetFileMarkers(const std::string& iName, const std::string& qName,
                                     const std::string& name, bool separate);
    // The scale factor in the header of the Q file of a kiq pair; any other
    // input raises "The input is not a kiq file pair: it has no Q file.".
    float GetQFileScaleFactor(const std::string& iName, const std::string& qName, const std::string& name,
                              bool separate);
    KIQHeaderStatus ReadFileData(const std::string& iName, const std::string& qName, const std::string& name,
                                 bool separate, DataReadRequest* request);

    // The trial read: 1,024 points from the start of the current input.
    KIQHeaderStatus TestReadFile();
    // True when the file information of the current input can be read; the
    // error, if any, is dropped.
    bool IsFileReadable();

    // The base for names of files saved from this recording: the input's
    // name without folder and extension, a trailing channel letter and then
    // a trailing blank cut ("Tone 1 I.kiq" gives "Tone 1"). Empty without an
    // input.
    const std::string& MakeBaseFileName();
    // The folder of the program file, with a trailing '/'.
    const std::string& MakeProgramFolderName();
    // The search subsystem's working result files, in the instance's
    // working folder (CKWorkingFolder): "Carrier Search Results.bincarsrch"
    // and "Carrier Pruning Results.bincarsrch".
    static std::string MakeCarrierSearchTempFileName();
    static std::string MakePruningTempFileName();

    // Sets both origin switches back to "use the file's" and posts
    // MsgResetForNewFile (parameter 1: keepSettings) to the playback session,
    // search session, spectrogram manager, plot manager, view-spectrogram
    // manager and export session, in that order, without waiting. While a
    // recall holds what the others see of the input, the messages wait for
    // the end of the hold.
    void BroadcastResetForNewFile(bool keepSettings);

    // A warning box (caption "CKLVDataMgr") when the named file cannot be
    // found: the system's text for the failure, then "Input file name: " and
    // the name. False for an empty name (no box) and a missing file.
    static bool CheckFileExists(const std::string& name);
    // The system's message for an error number, ending with a line break.
    static std::string GetSystemErrorText(int code);

    // Read access for the thread and the tests (data manager thread).
    bool GetUseFileTimeOrigin() const { return useFileTimeOrigin; }
    bool GetUseFileFreqOrigin() const { return useFileFreqOrigin; }
    bool GetKeepSettingOnNewFile() const { return keepSettingOnNewFile; }
    bool GetWARPNullDCOffset() const { return warpNullDCOffset; }
    double GetUserFreqOrigin() const { return userFreqOrigin; }
    const CKDateTime& GetUserTimeOrigin() const { return userTimeOrigin; }
    const std::string& GetWaveformFileName() const { return waveformFileName; }
    const CKTxtIQInputFile& GetTextReader() const { return textReader; }

private:
    // The names of one request, after the checks of the reader choice.
    struct Source {
        InputFileType type = InputFileType::Unknown;
        std::string name;  // the single name (every format)
        std::string iName; // kiq: the I file
        std::string qName; // kiq: the Q file
    };
    Source ChooseReader(const std::string& iName, const std::string& qName, const std::string& name,
                        bool separate) const;
    void StoreName(std::string& field, const char* name);
    void UpdateFileSelected();
    // The status bar's first pane names the input in use: the one whose file
    // information or trial read last succeeded, while it is still the input.
    // A name that is set but cannot be read (a failed Playback:File or Input
    // Apply) never replaces it; once no input is set it names nothing.
    void ShowInputName();
    void InputWasRead(const std::string& iName, const std::string& qName, const std::string& name, bool separate);
    void ApplyOrigins(CKFileInfo& info) const;
    // Raises what keeps `choice` from being read; the text reader is left
    // with a text choice's name, layout, rate and scan.
    void TryInput(const CKInputChoice& choice);
    // The text reader's name, layout and rate of a text input in use, taken
    // when the input is set (before the scan).
    void NoteTextInput();
    // A text input in use gets the reader's name, layout and rate back, and
    // is scanned anew at its next read.
    void RestoreTextInput();
    KIQHeaderStatus ReadKIQPair(const Source& source, DataReadRequest& request);
    void SetStatusBar(CKStatusBar* bar);

    std::atomic<bool> useSeparateIQFiles{false};
    bool useFileTimeOrigin = true;
    bool useFileFreqOrigin = true;
    bool keepSettingOnNewFile = false;
    bool warpNullDCOffset = false;
    double userFreqOrigin = 0.0;
    CKDateTime userTimeOrigin;
    std::atomic<CKStatusBar*> statusBar{nullptr};
    std::string shownInputName; // data manager thread only
    // The recording named on the command line, and whether it still waits
    // to be opened (written on the data manager thread only).
    std::string startupInput;
    std::atomic<bool> startupInputWaiting{false};
    // The first pane shows a name (data manager thread only).
    bool paneNamed = false;

    // Written on the data manager thread under namesLock; other threads read
    // copies under it.
    mutable std::mutex namesLock;
    std::string iFileName;
    std::string qFileName;
    std::string fileName;
    std::atomic<bool> fileSelected{false};
    // While a recall replaces the input, the others go on seeing the input
    // they saw until the recall has set the new one (data manager thread
    // only, under namesLock).
    bool holdFileSelected = false;
    // The reset for a new input set during that hold, with its keep flag:
    // its receivers serve it at once and ask for the input then, so it goes
    // out only once they can see that input (data manager thread only).
    std::optional<bool> resetAfterHold;
    // Ends a recall's hold: the others see the input it left, and then hear
    // of a new one.
    void ReleaseFileSelected();
    void PostResetForNewFile(bool keepSettings);

    std::string baseFileName;
    std::string programFolder;
    std::string waveformFileName;
    // Kept for the data manager's life, so its scan of a text file serves
    // every request until a new name is set.
    CKTxtIQInputFile textReader;
    // What NoteTextInput took (data manager thread only).
    struct TextInput {
        std::string name;
        int dataFormat = 0;
        double sampleRate = 0.0;
    } textInput;
    // The kiq pair's reader, kept with its files open and headers parsed for
    // the next block of the same recording; closed on a new name.
    CKKIQPairReader kiqPair;
};
