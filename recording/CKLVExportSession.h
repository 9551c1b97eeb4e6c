#pragma once
// The export session: copies all of the input recording, or a time span of
// it, into a new file in another format. It lives in the export thread
// (CKLVExportSessionThread) and runs as a step machine: the thread calls
// Execute once per MsgSessionContinue, and each call does one bounded step (a
// read of at most kBlockSize points from the data manager, the write of that
// block, or the advance), so get and set requests are served between blocks.
//
// The session never reads a file itself: it asks the data manager thread for
// the input's type, names and file information and for one block at a time,
// by blocking requests. Every block lands in the sample array of a read
// request, which the data manager refills in place; the writers borrow that
// array instead of copying it, so memory does not grow with the export.
//
// While a block is written, the next one is already being read by the
// read-ahead (CKExportReadAhead, a thread of its own with the second read
// request); the read step then takes it, the two requests changing places.
// The read-ahead starts at a write step, after the messages that came during
// the read were served, and never for the first block (whose write creates
// and checks the files) nor after a stop was asked for; it reads exactly the
// block the read step would ask for next, so the data manager sees the same
// reads in the same order. A restart, a new input, a recall or preset, the
// end, an error and the session's destruction cancel a read under way (they
// wait for it to end and drop it).
//
// Status words (CKSessionStatus): start, set-up (file information; output
// format), running (read; write; advance), finishing, idle. A parameter that
// changes while the export is in set-up or running starts it again from the
// beginning, and its files are created anew.
//
// An export never writes over its input: before the first file is created
// every file the chosen writer will make is compared with every file of the
// input (the same file, through any link, is refused).
//
// Its files are whole or not at all (CKExportFiles): the writers write new
// files beside those named, which take their places only at the finishing
// step. A restart, a new input, a recall or preset, an error and the
// session's destruction remove the new files, and the files named stay as
// they were. A stop finishes the export after the block being written, so
// its files hold the points written up to there.
//
// Errors are heap CKErrors with "CKLVExportSession::<Method>" on the call
// stack. An error inside Execute ends the export (status idle, status bar
// cleared) and travels on to the thread, which reports it.

#include "framework/CKSessionStatus.h"
#include "recording/CKExportFiles.h"
#include "recording/CKExportReadAhead.h"
#include "recording/CKExportWorker.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CKFileInfo;
class CKGetSetData;
class CKMATFile;
class CKMATPartsWriter;
class CKStatusBar;
class CKTIQAppender;
class DataReadRequest;

enum class ExportParam : int {
    Status = 1,        // get/set, int: the status word
    StatusBar = 2,     // set, pointer: the main window's status bar
    AgilentFormat = 3, // get/set, bool: Agilent layouts of text and MAT output
    AllTime = 4,       // get/set, bool: the whole recording
    StartTime = 5,     // get/set, double, seconds from the first sample
    StopTime = 6,      // get/set, double, seconds from the first sample
    FileName = 7,      // get/set, string: the output name; its extension picks the format
};

// The output format, from the output name alone.
enum class ExportFormat : int { KIQ, TIQ, MAT, WARP, AgilentBin, Text };

class CKLVExportSession {
public:
    static constexpr int32_t kStatusStart = StatusStart;
    static constexpr int32_t kStatusFileInfo = StatusSetup | 1;
    static constexpr int32_t kStatusFormat = StatusSetup | 2;
    static constexpr int32_t kStatusRead = StatusRunning | 1;
    static constexpr int32_t kStatusWrite = StatusRunning | 2;
    static constexpr int32_t kStatusAdvance = StatusRunning | 3;
    static constexpr int32_t kStatusFinishing = StatusFinishing;
    static constexpr int32_t kStatusIdle = StatusIdle;

    // Points per read.
    static constexpr int kBlockSize = 100000;
    static constexpr const char* kProgressCaption = "Export progress";
    // Shown in place of the progress when a new input, a recall or a preset
    // ends an export before its last point.
    static constexpr const char* kStoppedCaption = "Export stopped before completion.";

    CKLVExportSession();
    ~CKLVExportSession();
    CKLVExportSession(const CKLVExportSession&) = delete;
    CKLVExportSession& operator=(const CKLVExportSession&) = delete;

    // ---- export thread ----
    void SetParam(CKGetSetData* record);
    void GetParam(CKGetSetData* record);
    // No settings keys: save writes nothing; recall and preset end a running
    // export (the files it named stay as they were).
    void SaveSettings();
    void RecallSettings();
    void Preset();

    // Runs one step. False only in the idle state.
    bool Execute();
    // A new input: all time again over the new recording's whole span (the
    // times the Export dialog offers, refreshed when it is shown), and a
    // running export goes to finishing.
    void ResetForNewFile();
    // The next advance step finishes the export after the block just written.
    void RequestStop() { stopRequested = 1; }

    // A word with major byte 0 fails with "Invalid session status.".
    void SetStatus(int32_t newStatus);
    // Below 0 or not a number: "Invalid start time.". Stored (and a running
    // export restarted) only when it moves by more than 1 ns.
    void SetStartTime(double seconds);
    // 0 or below, or not finite: "Invalid stop time.". Stored as the start.
    void SetStopTime(double seconds);
    // Null: "Null pointer to export file name.". Always restarts.
    void SetFileName(const char* name);

    // ---- any thread (for the status display and the tests) ----
    int32_t GetStatus() const { return status.load(); }
    CKStatusBar* GetStatusBar() const { return statusBar.load(); }

    // ---- export thread, for the tests ----
    bool GetAllTime() const { return allTime != 0; }
    bool GetAgilentFormat() const { return agilentFormat != 0; }
    double GetStartTime() const { return startTime; }
    double GetStopTime() const { return stopTime; }
    const std::string& GetFileName() const { return fileName; }
    int64_t GetStartSample() const { return startSample; }
    int64_t GetStopSample() const { return stopSample; }
    int64_t GetCurrentSample() const { return currentSample; }
    // Samples held between steps (the block read, the block read ahead, the
    // MAT writer's array).
    int64_t HeldSamples() const;

    // The format of an output name: the first of ".KIQ", ".TIQ", ".MAT",
    // ".WHR" or ".WDF", ".BIN.TXT" or ".BIN" found in the upper-cased last
    // component; text for none of them.
    static ExportFormat FormatOfName(const std::string& fileName);
    // Every file an export to `fileName` creates: the kiq pair's I and Q
    // files, the WARP .whr and .wdf, the Agilent .bin.txt and .bin, otherwise
    // the name itself. A kiq name that names no pair raises the kiq naming
    // error.
    static std::vector<std::string> OutputFileNames(const std::string& fileName);

private:
    void Setup();
    void StepStart();
    void StepFileInfo();
    void StepFormat();
    void StepRead();
    void StepWrite();
    void StepAdvance();
    void StepFinishing();
    // Ends an export that has not reached its last point: samples freed, the
    // session pane says so, status idle.
    void AbandonExport();
    void FreeSamples();
    // Waits for the appends behind the export and drops their errors.
    void CancelWrites();
    // Starts reading the block after the one in the read request.
    void ReadAhead();
    void ShowCaption(const char* caption);
    void CheckNotInput() const;

    // The turn of the stored buffer a block of `points` is converted into
    // (the first block's turn is the first). "Invalid number of input
    // points." beyond a block.
    int16_t* TurnBuffer(bool first, int64_t points);
    void WriteKIQ(bool first);
    void WriteTIQ(bool first);
    void WriteMAT(bool first);
    // The turn a tiq or MAT block is stored into: a new one, or the one
    // holding the block before, which this block joins.
    int16_t* HoldingTurn(int64_t points);
    // Starts the write of the blocks held, if any.
    void WriteHeldBlocks();
    void WriteWARP(bool first);
    void WriteAgilentBin(bool first);
    void WriteText(bool first);
    // The input's scale factor in another writer's convention.
    float ScaleFactorFor(ExportFormat format) const;

    uint8_t allTime = 1;
    uint8_t agilentFormat = 0;
    uint8_t stopRequested = 0;
    uint8_t settingsChanged = 0;
    ExportFormat format = ExportFormat::Text;
    uint8_t firstBlock = 1;
    int32_t blockSize = 0;
    int64_t currentSample = 0;
    int64_t startSample = 0;
    int64_t stopSample = 0;
    double startTime = 0.0;
    double stopTime = 1.0;
    int32_t inputFileType = 0;
    std::atomic<int32_t> status{kStatusIdle};
    std::atomic<CKStatusBar*> statusBar{nullptr};
    std::unique_ptr<CKFileInfo> fileInfo;
    std::unique_ptr<DataReadRequest> readRequest;
    std::string fileName;
    std::unique_ptr<CKMATFile> matFile;
    // The stored integers or bytes of a block, in three turns: the kiq pair's
    // runs, the bin file's integers, the WARP file's bytes (each of up to 8
    // bytes a point), or the tiq file's integers or the MAT file's real and
    // imaginary parts of two blocks. 24 x kBlockSize 16-bit integers (4.8 MB)
    // once a block is written in one of those formats.
    static constexpr int kTurns = 3;
    static constexpr int64_t kTurnInt16s = 8 * kBlockSize;
    struct AlignedFree {
        void operator()(int16_t* p) const;
    };
    std::unique_ptr<int16_t, AlignedFree> partsBuffer;
    int partsTurn = 0;
    // The files being written; after the writers' appends below, so those
    // end before the new files go.
    CKExportFiles outputs;
    // The tiq file being appended to, open from the second block to the end
    // of the export. Used by the writes behind it, so it goes after them.
    std::unique_ptr<CKTIQAppender> tiqAppender;
    // The same for a MAT file.
    std::unique_ptr<CKMATPartsWriter> matWriter;
    // A tiq or MAT block stored in a turn and not written yet: the next
    // block is stored after it in the same turn and both go in one job (the
    // end of the export writes one left alone). None while points is 0.
    struct HeldBlocks {
        int16_t* turn = nullptr;
        int64_t iPos = 0; // MAT: where the parts go in the file
        int64_t qPos = 0;
        int64_t points = 0;
    } held;
    // The appends behind the export, one for each file of a pair. They end
    // (their appends done) before the buffer they write from goes.
    CKExportWorker writeBehind[2];
    // Last: it ends (a read under way answered) before the members above go.
    CKExportReadAhead readAhead;
};
