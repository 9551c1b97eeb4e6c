#include "recording/CKLVExportSession.h"

#include "framework/CKDialogType.h"
#include "framework/CKError.h"
#include "framework/CKGetSetData.h"
#include "framework/CKNumberText.h"
#include "framework/CKStatusBar.h"
#include "framework/CKUIThread.h"
#include "recording/CKAgilentBinFile.h"
#include "recording/CKAgilentVSATxtFile.h"
#include "recording/CKErrorTrace.h"
#include "recording/CKFileInfo.h"
#include "recording/CKIQFile.h"
#include "recording/CKKIQFile.h"
#include "recording/CKLVDataMgr.h"
#include "recording/CKLVDataMgrThread.h"
#include "recording/CKMATFile.h"
#include "recording/CKSampleConvert.h"
#include "recording/CKTIQFile.h"
#include "recording/CKWARPFile.h"
#include "recording/DataReadRequest.h"
#include "recording/InputFileType.h"
#include "signal/CKNumeric.h"
#include "signal/CKSignalAlloc.h"
#include "vector/vlCore.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <system_error>
#include <utility>

namespace {

const char kUnknownParam[] = "Unknown parameter type.";

// 32767 x 65536: the largest kiq integer in the tiq (and kiq value) scale.
constexpr double kFullScaleKIQ = 2147418112.0;
// The single-precision 0.254, the full-scale value of a WARP byte at scale 1.
constexpr double kWARPFullScale = static_cast<double>(0.254f);

// Numbers in messages as "%.*f" would write them, with '.' whatever the locale.
std::string Fixed(double value, int decimals)
{
    return CKNumberText::FormatFixed(value, decimals);
}

// The writers take the block by borrowing the read request's samples for one
// call: the buffer moves into the writer's array and back again on every way
// out, so no block is ever copied or held twice.
class LentSamples {
public:
    LentSamples(CKCArrayTD& owner, CKCArrayTD& borrower) : owner_(owner), borrower_(borrower)
    {
        std::swap(owner_.data, borrower_.data);
        std::swap(owner_.numPoints, borrower_.numPoints);
        borrower_.sampleRate = owner_.sampleRate;
        borrower_.startTime = owner_.startTime;
        borrower_.freqOrigin = owner_.freqOrigin;
        borrower_.timeOrigin = owner_.timeOrigin;
    }
    ~LentSamples()
    {
        std::swap(owner_.data, borrower_.data);
        std::swap(owner_.numPoints, borrower_.numPoints);
    }
    LentSamples(const LentSamples&) = delete;
    LentSamples& operator=(const LentSamples&) = delete;

private:
    CKCArrayTD& owner_;
    CKCArrayTD& borrower_;
};

// The files of the current input, from the data manager's names.
std::vector<std::string> InputFileNames(InputFileType type)
{
    CKUIThread& mgr = CKLVDataMgrThread::Receiver();
    bool separate = false;
    mgr.GetParam(separate, static_cast<int>(DataMgrParam::UseSeparateIQFiles), 0);
    std::vector<std::string> names;
    if (separate) {
        std::string i, q;
        mgr.GetParam(i, static_cast<int>(DataMgrParam::InputIFile));
        mgr.GetParam(q, static_cast<int>(DataMgrParam::InputQFile));
        names = {i, q};
    } else {
        std::string name;
        mgr.GetParam(name, static_cast<int>(DataMgrParam::InputFile));
        if (name.empty())
            return names;
        switch (type) {
        case InputFileType::KIQ: {
            std::string i, q;
            CKKIQFile::CreateIFileName(i, name.c_str());
            CKKIQFile::CreateQFileName(q, name.c_str());
            names = {i, q};
            break;
        }
        case InputFileType::WARP:
            names = {CKWARPFile::MakeHeaderFileName(name.c_str()), CKWARPFile::MakeDataFileName(name.c_str())};
            break;
        case InputFileType::AgilentBin:
            names = {CKAgilentBinFile::MakeHeaderFileName(name.c_str()),
                     CKAgilentBinFile::MakeDataFileName(name.c_str())};
            break;
        default:
            names = {name};
            break;
        }
    }
    return names;
}

bool SameFile(const std::string& a, const std::string& b)
{
    if (a.empty() || b.empty())
        return false;
    std::error_code ec;
    const bool same = std::filesystem::equivalent(a, b, ec);
    return !ec && same;
}

} // namespace

void CKLVExportSession::AlignedFree::operator()(int16_t* p) const
{
    vlAlignedFree(p);
}

CKLVExportSession::CKLVExportSession() = default;
CKLVExportSession::~CKLVExportSession() = default;

// ---- requests ----

void CKLVExportSession::SetParam(CKGetSetData* record)
{
    CKTraced("CKLVExportSession::SetParam", [&] {
        if (!record)
            throw new CKError("Null pointer to input data.");
        CKGetSetData& r = *record;
        auto expect = [&](GetSetDataType kind) {
            if (r.dataType != kind)
                throw new CKError(kUnknownParam);
        };
        switch (static_cast<ExportParam>(r.paramType)) {
        case ExportParam::Status:
            expect(GetSetDataType::Int);
            if (SessionStep(r.intValue) != 0)
                status = r.intValue;
            else
                SetStatus(r.intValue);
            return;
        case ExportParam::StatusBar:
            expect(GetSetDataType::Pointer);
            statusBar = static_cast<CKStatusBar*>(r.pointerValue);
            return;
        case ExportParam::AgilentFormat:
            expect(GetSetDataType::Bool);
            if (agilentFormat != (r.boolValue ? 1 : 0)) {
                agilentFormat = r.boolValue ? 1 : 0;
                settingsChanged = 1;
            }
            return;
        case ExportParam::AllTime:
            expect(GetSetDataType::Bool);
            if (allTime != (r.boolValue ? 1 : 0)) {
                allTime = r.boolValue ? 1 : 0;
                settingsChanged = 1;
            }
            return;
        case ExportParam::StartTime:
            expect(GetSetDataType::Double);
            SetStartTime(r.doubleValue);
            return;
        case ExportParam::StopTime:
            expect(GetSetDataType::Double);
            SetStopTime(r.doubleValue);
            return;
        case ExportParam::FileName:
            expect(GetSetDataType::String);
            SetFileName(r.stringValue.c_str());
            return;
        }
        throw new CKError(kUnknownParam);
    });
}

void CKLVExportSession::GetParam(CKGetSetData* record)
{
    CKTraced("CKLVExportSession::GetParam", [&] {
        if (!record)
            throw new CKError("Null pointer to input data.");
        CKGetSetData& r = *record;
        switch (static_cast<ExportParam>(r.paramType)) {
        case ExportParam::Status:
            r.dataType = GetSetDataType::Int;
            r.intValue = status;
            return;
        case ExportParam::AgilentFormat:
            r.dataType = GetSetDataType::Bool;
            r.boolValue = agilentFormat != 0;
            return;
        case ExportParam::AllTime:
            r.dataType = GetSetDataType::Bool;
            r.boolValue = allTime != 0;
            return;
        case ExportParam::StartTime:
            r.dataType = GetSetDataType::Double;
            r.doubleValue = startTime;
            return;
        case ExportParam::StopTime:
            r.dataType = GetSetDataType::Double;
            r.doubleValue = stopTime;
            return;
        case ExportParam::FileName:
            r.dataType = GetSetDataType::String;
            r.stringValue = fileName;
            return;
        case ExportParam::StatusBar:
            break;
        }
        throw new CKError(kUnknownParam);
    });
}

void CKLVExportSession::SetStatus(int32_t newStatus)
{
    if (MajorState(newStatus) == 0)
        throw new CKError("Invalid session status.", "CKLVExportSession::SetStatus");
    status = newStatus;
}

void CKLVExportSession::SetStartTime(double seconds)
{
    if (!(seconds >= 0.0) || !std::isfinite(seconds))
        throw new CKError("Invalid start time.", "CKLVExportSession::SetStartTime");
    if (std::fabs(seconds - startTime) > 1e-9) {
        startTime = seconds;
        settingsChanged = 1;
    }
}

void CKLVExportSession::SetStopTime(double seconds)
{
    if (!(seconds > 0.0) || !std::isfinite(seconds))
        throw new CKError("Invalid stop time.", "CKLVExportSession::SetStopTime");
    if (std::fabs(seconds - stopTime) > 1e-9) {
        stopTime = seconds;
        settingsChanged = 1;
    }
}

void CKLVExportSession::SetFileName(const char* name)
{
    if (!name)
        throw new CKError("Null pointer to export file name.", "CKLVExportSession::SetFileName");
    fileName = name;
    settingsChanged = 1;
}

// ---- settings and interruptions ----

void CKLVExportSession::SaveSettings() {}

void CKLVExportSession::RecallSettings()
{
    CKTraced("CKLVExportSession::RecallSettings", [&] {
        if (MajorState(status) != kStatusIdle)
            AbandonExport();
        SetStatus(kStatusIdle);
    });
}

void CKLVExportSession::Preset()
{
    CKTraced("CKLVExportSession::Preset", [&] { RecallSettings(); });
}

void CKLVExportSession::ResetForNewFile()
{
    allTime = 1;
    if (MajorState(status) != kStatusIdle)
        AbandonExport();
    // The span offered is the new recording's whole one, as all time exports
    // it, not the last export's: a user who clears "All time" edits the
    // times of the recording open.
    if (const std::optional<double> end = CKLVDataMgrThread::OpenRecordingEnd()) {
        startTime = 0.0;
        stopTime = *end;
    }
    if (gUIMgrThread)
        gUIMgrThread->PutMessage(MsgRefreshDialog, static_cast<intptr_t>(DialogType::ExportIQData), 0);
}

void CKLVExportSession::AbandonExport()
{
    CancelWrites();
    FreeSamples();
    ShowCaption(kStoppedCaption);
    status = kStatusIdle;
}

void CKLVExportSession::CancelWrites()
{
    for (CKExportWorker& w : writeBehind)
        w.Cancel();
    // Closed without a word: the export's end says what happened.
    tiqAppender.reset();
    matWriter.reset();
    held = {};
    outputs.Abandon();
}

void CKLVExportSession::FreeSamples()
{
    if (matFile)
        matFile->DeleteData();
    if (readRequest && readRequest->data)
        readRequest->data->DeleteData();
    readAhead.FreeSamples();
}

int64_t CKLVExportSession::HeldSamples() const
{
    int64_t held = 0;
    if (matFile)
        held += matFile->numPoints;
    if (readRequest && readRequest->data)
        held += readRequest->data->numPoints;
    return held + readAhead.HeldSamples();
}

void CKLVExportSession::ShowCaption(const char* caption)
{
    if (CKStatusBar* bar = statusBar.load()) {
        bar->SetPaneText(StatusBarSlot::Session, caption);
        bar->ResetProgress(StatusBarSlot::Session);
    }
}

// ---- the step machine ----

bool CKLVExportSession::Execute()
{
    try {
        const int32_t now = status;
        const int32_t major = MajorState(now);
        if ((major == StatusSetup || major == StatusRunning) && settingsChanged) {
            SetStatus(kStatusStart);
            settingsChanged = 0;
            return true;
        }
        switch (now) {
        case kStatusStart: StepStart(); return true;
        case kStatusFileInfo: StepFileInfo(); return true;
        case kStatusFormat: StepFormat(); return true;
        case kStatusRead: StepRead(); return true;
        case kStatusWrite: StepWrite(); return true;
        case kStatusAdvance: StepAdvance(); return true;
        case kStatusFinishing: StepFinishing(); return true;
        case kStatusIdle: return false;
        default: throw new CKError("Invalid session status.");
        }
    } catch (CKError* e) {
        outputs.ShowChosenNames(*e);
        CancelWrites();
        FreeSamples(); // the read ahead's too
        ShowCaption(" ");
        status = kStatusIdle;
        e->AddFunctionName("CKLVExportSession::Execute");
        throw;
    }
}

void CKLVExportSession::Setup()
{
    if (!readRequest)
        readRequest.reset(cksignal::NewObject<DataReadRequest>());
    if (!matFile)
        matFile.reset(cksignal::NewObject<CKMATFile>());
}

void CKLVExportSession::StepStart()
{
    // A read ahead of the export being restarted is of no use to the new one,
    // and the new one's first block remakes the files only once the old one's
    // last append is done.
    readAhead.Cancel();
    CancelWrites();
    Setup();
    settingsChanged = 0;
    stopRequested = 0;
    format = ExportFormat::Text;
    firstBlock = 1;
    ShowCaption(kProgressCaption);
    SetStatus(kStatusFileInfo);
}

void CKLVExportSession::StepFileInfo()
{
    CKUIThread& mgr = CKLVDataMgrThread::Receiver();
    int type = 0;
    mgr.GetParam(type, static_cast<int>(DataMgrParam::InputFileType), 0);
    inputFileType = type;

    fileInfo.reset();
    CKFileInfo* info = nullptr;
    CKUIThread::GetParam(info);
    fileInfo.reset(info);
    if (!fileInfo)
        throw new CKError("Null pointer to input data.");
    if (static_cast<InputFileType>(inputFileType) == InputFileType::KIQ) {
        // The pair's two files carry their own scale factors; the larger one
        // holds both channels without clipping.
        double qScale = 0.0;
        mgr.GetParam(qScale, static_cast<int>(DataMgrParam::QFileScaleFactor), 0);
        if (std::isfinite(qScale) && qScale > fileInfo->scaleFactor)
            fileInfo->scaleFactor = static_cast<float>(qScale);
    }

    const int64_t n = fileInfo->numPoints;
    const double fs = fileInfo->sampleRate;
    if (!(fs > 0.0) || !std::isfinite(fs))
        throw new CKError("The input file has no valid sample rate, so its samples have no times to export.");
    if (allTime) {
        startTime = 0.0;
        stopTime = static_cast<double>(n - 1) / fs;
    }
    // The times are compared with the file as doubles first, so that no
    // conversion to a point number can overflow.
    const double points = static_cast<double>(std::max<int64_t>(n, 0));
    const double first = startTime * fs;
    const double last = fs * stopTime;
    startSample = first < points ? std::max<int64_t>(RoundToInt64(first), 0) : std::max<int64_t>(n, 0);
    if (startSample >= n)
        throw new CKError(("The export start time [" + Fixed(startTime, 6) + "] is later than the end of the file [" +
                           Fixed(static_cast<double>(n) / fs, 6) + "]. Number of points[" +
                           Fixed(static_cast<double>(n), 6) + "], sample rate[" + Fixed(fs, 6) +
                           "].\nPlease enter a valid start time.")
                              .c_str());
    stopSample = last < points ? RoundToInt64(last) : n;
    if (stopSample <= 0)
        throw new CKError(("The export stop time [" + Fixed(stopTime, 11) +
                           " seconds] is smaller than the minimum stop time [" + Fixed(2.0 / fs, 11) +
                           " seconds].\nPlease enter a valid stop time.")
                              .c_str());
    if (stopSample >= n)
        stopSample = n - 1;
    currentSample = startSample;
    blockSize = kBlockSize;
    readRequest->data->DeleteData();
    if (CKStatusBar* bar = statusBar.load()) {
        bar->SetProgressRange(StatusBarSlot::Session, 100);
        bar->ResetProgress(StatusBarSlot::Session);
    }
    SetStatus(kStatusFormat);
}

void CKLVExportSession::StepFormat()
{
    format = FormatOfName(fileName);
    if (static_cast<InputFileType>(inputFileType) == InputFileType::Text) {
        if (format == ExportFormat::WARP)
            throw new CKError("Exporting data to a WARP file from a text input file is not supported.");
        if (format == ExportFormat::AgilentBin)
            throw new CKError("Exporting data to an Agilent bin file from a text input file is not supported.");
    }
    CheckNotInput();
    SetStatus(kStatusRead);
}

void CKLVExportSession::CheckNotInput() const
{
    const std::vector<std::string> outputs = OutputFileNames(fileName);
    const std::vector<std::string> inputs = InputFileNames(static_cast<InputFileType>(inputFileType));
    for (const std::string& out : outputs)
        for (const std::string& in : inputs)
            if (SameFile(out, in))
                throw new CKError(("The export file \"" + out + "\" is the input file \"" + in +
                                   "\".\nAn export cannot write over its own input: please choose another "
                                   "output file name.")
                                      .c_str());
}

void CKLVExportSession::StepRead()
{
    int64_t count = blockSize;
    if (currentSample + blockSize > stopSample + 1)
        count = stopSample - currentSample + 1;
    if (count <= 0) {
        SetStatus(kStatusAdvance);
        return;
    }
    if (readAhead.Holds(currentSample, static_cast<int32_t>(count))) {
        readAhead.Take(currentSample, static_cast<int32_t>(count), readRequest);
    } else {
        readAhead.Cancel();
        readRequest->ReadPointsFrom(currentSample, static_cast<int32_t>(count));
        CKUIThread::SetParam(readRequest.get(), static_cast<int>(DataMgrParam::ReadData));
    }
    const DataReadRequest& r = *readRequest;
    if (!r.data || r.data->numPoints <= 0 || !r.data->data)
        throw new CKError("The input file returned no samples where the export expected them; the file may be "
                          "shorter than its header says.");
    if (CKStatusBar* bar = statusBar.load()) {
        if (stopSample <= startSample)
            throw new CKError("Stop time must greater than start time.");
        const int64_t percent = (currentSample - startSample) * 100 / (stopSample - startSample);
        bar->SetProgress(StatusBarSlot::Session, static_cast<int>(std::clamp<int64_t>(percent, 0, 100)));
    }
    SetStatus(kStatusWrite);
}

void CKLVExportSession::StepWrite()
{
    const bool first = firstBlock != 0;
    if (first)
        outputs.Begin(OutputFileNames(fileName));
    else
        ReadAhead();
    switch (format) {
    case ExportFormat::KIQ: WriteKIQ(first); break;
    case ExportFormat::TIQ: WriteTIQ(first); break;
    case ExportFormat::MAT: WriteMAT(first); break;
    case ExportFormat::WARP: WriteWARP(first); break;
    case ExportFormat::AgilentBin: WriteAgilentBin(first); break;
    case ExportFormat::Text: WriteText(first); break;
    }
    firstBlock = 0;
    // The first write made the files and checked what could refuse the
    // export; only now is the next block worth reading.
    if (first)
        ReadAhead();
    SetStatus(kStatusAdvance);
}

void CKLVExportSession::ReadAhead()
{
    if (stopRequested)
        return;
    // The read step's own arithmetic, for the blocks after this one (those
    // asked already stay as they are).
    CKExportReadAhead::Block blocks[CKExportReadAhead::kReads];
    int n = 0;
    int64_t next = currentSample + readRequest->data->numPoints;
    for (; n < CKExportReadAhead::kReads; ++n) {
        int64_t count = blockSize;
        if (next + blockSize > stopSample + 1)
            count = stopSample - next + 1;
        if (count <= 0)
            break;
        blocks[n] = {next, static_cast<int32_t>(count)};
        next += count;
    }
    readAhead.Want(blocks, n);
}

void CKLVExportSession::StepAdvance()
{
    if (stopRequested) {
        readAhead.Cancel();
        stopRequested = 0;
        SetStatus(kStatusFinishing);
        return;
    }
    currentSample += readRequest->data->numPoints;
    SetStatus(currentSample > stopSample ? kStatusFinishing : kStatusRead);
}

void CKLVExportSession::StepFinishing()
{
    // Done only once the last block is in the files, and an append that
    // failed ends the export with its error.
    WriteHeldBlocks();
    for (CKExportWorker& w : writeBehind)
        w.Finish();
    if (tiqAppender) {
        const std::unique_ptr<CKTIQAppender> appender = std::move(tiqAppender);
        appender->Close();
    }
    if (matWriter) {
        const std::unique_ptr<CKMATPartsWriter> writer = std::move(matWriter);
        writer->Close();
    }
    outputs.Commit();
    FreeSamples();
    ShowCaption(" ");
    SetStatus(kStatusIdle);
}

// ---- the writers ----

float CKLVExportSession::ScaleFactorFor(ExportFormat to) const
{
    const double s = fileInfo->scaleFactor;
    // Every row is the composition of the input's rule into the kiq scale
    // (value = integer x SCF x 65536) and out of it, so the full scale of the
    // input is the full scale of the output.
    double kiq = s;
    switch (static_cast<InputFileType>(inputFileType)) {
    case InputFileType::WARP: kiq = s / kFullScaleKIQ * kWARPFullScale; break;
    case InputFileType::AgilentBin: kiq = s * (1.0 / 65536.0); break;
    default: break;
    }
    switch (to) {
    case ExportFormat::WARP:
        if (static_cast<InputFileType>(inputFileType) == InputFileType::WARP)
            return static_cast<float>(s);
        return static_cast<float>(kiq * kFullScaleKIQ / kWARPFullScale);
    case ExportFormat::AgilentBin:
        if (static_cast<InputFileType>(inputFileType) == InputFileType::AgilentBin)
            return static_cast<float>(s);
        return static_cast<float>(kiq * 65536.0);
    default:
        return static_cast<float>(kiq);
    }
}

int16_t* CKLVExportSession::TurnBuffer(bool first, int64_t points)
{
    if (points > kBlockSize)
        throw new CKError("Invalid number of input points.");
    // Three turns: one is appended to the files behind the export and one
    // waits for its append while the next block is converted into the third
    // (the append of the block before those has ended: it was waited for when
    // the last append started). Kept from block to block.
    if (!partsBuffer) {
        partsBuffer.reset(static_cast<int16_t*>(vlAlignedAlloc(kTurns * sizeof(int16_t) * kTurnInt16s)));
        if (!partsBuffer)
            throw new CKError(ErrorCode::AllocatingMemory);
    }
    partsTurn = first ? 0 : (partsTurn + 1) % kTurns;
    return partsBuffer.get() + partsTurn * kTurnInt16s;
}

void CKLVExportSession::WriteKIQ(bool first)
{
    const CKCArrayTD& block = *readRequest->data;
    const int n = block.numPoints;
    // The block's parts converted straight into the I and the Q file's runs
    // in one pass.
    int16_t* iPart = TurnBuffer(first, n);
    if (first)
        fileInfo->scaleFactor = ScaleFactorFor(ExportFormat::KIQ);
    const float scf = fileInfo->scaleFactor;
    int16_t* qPart = iPart + kBlockSize;
    CKSampleConvert::StoreInt16Pair(reinterpret_cast<const float*>(block.data), static_cast<std::size_t>(n),
                                    CKKIQFile::StoreFactor(scf), iPart, qPart);

    std::string iName = outputs.WriteName(0), qName = outputs.WriteName(1);
    if (first) {
        // The first block makes the files, and what refuses the export is
        // best heard at once.
        CKKIQFile writer;
        const std::pair<const std::string*, const int16_t*> channels[2] = {{&iName, iPart}, {&qName, qPart}};
        for (int c = 0; c < 2; ++c) {
            fileInfo->isIFile = c == 0 ? 1 : 0;
            writer.CreateOutputFile(fileInfo.get(), channels[c].first->c_str());
            writer.AppendStoredToOutputFile(n, channels[c].second);
            writer.CloseOutputFile();
        }
        return;
    }
    // Each file on a thread of its own: the two appends go into the page
    // cache side by side.
    const std::pair<std::string, const int16_t*> channels[2] = {{std::move(iName), iPart}, {std::move(qName), qPart}};
    for (int c = 0; c < 2; ++c) {
        writeBehind[c].Start([name = channels[c].first, part = channels[c].second, n] {
            CKKIQFile writer;
            writer.ReopenOutputFile(name.c_str());
            writer.AppendStoredToOutputFile(n, part);
            writer.CloseOutputFile();
        });
    }
}

void CKLVExportSession::WriteTIQ(bool first)
{
    CKTIQFile writer;
    LentSamples lent(*readRequest->data, writer);
    writer.scaling = ScaleFactorFor(ExportFormat::TIQ);
    if (first) {
        writer.centerFreq = fileInfo->centerFreq;
        writer.WriteToFile(outputs.WriteName(0).c_str());
        return;
    }
    // Two blocks are stored in a turn and appended in one job.
    int16_t* turn = HoldingTurn(writer.numPoints);
    writer.StoreSamples(reinterpret_cast<int32_t*>(turn) + 2 * held.points);
    held.points += writer.numPoints;
    if (held.points != kBlockSize)
        WriteHeldBlocks();
}

void CKLVExportSession::WriteMAT(bool first)
{
    LentSamples lent(*readRequest->data, *matFile);
    if (first) {
        matFile->SetTotalNumPoints(stopSample - startSample + 1);
        const std::string nameText = outputs.WriteName(0);
        const char* name = nameText.c_str();
        if (agilentFormat)
            matFile->CreateAgilentFile(name);
        else
            matFile->CreateFile(name);
        return;
    }
    // The parts of two blocks are put in a turn of their own and written
    // behind the export in one job, the real part's run first, each into its
    // place in the matrix. StoreParts moves the places on by the points it
    // stores, so the second block's parts lie right after the first's in the
    // file as in the turn.
    int16_t* turn = HoldingTurn(matFile->numPoints);
    float* real = reinterpret_cast<float*>(turn);
    const CKMATFile::Placement at =
        matFile->StoreParts(real + held.points, real + 2 * kBlockSize + held.points);
    if (held.points == 0) {
        held.iPos = at.iPos;
        held.qPos = at.qPos;
    }
    held.points += at.points;
    if (held.points != kBlockSize)
        WriteHeldBlocks();
}

int16_t* CKLVExportSession::HoldingTurn(int64_t points)
{
    // Two blocks a job: each run of the file then grows 1.6 MB (tiq) or
    // 800 KB (each MAT part) at a time, and the thread behind the export is
    // handed half as many jobs. Both cost less for the same bytes: tiq
    // exports ran about a tenth faster, MAT exports about a sixth.
    if (held.points == 0) {
        held.turn = TurnBuffer(false, points);
        return held.turn;
    }
    if (points <= 0 || points > kBlockSize || held.points + points > 2 * kBlockSize)
        throw new CKError("Invalid number of input points.");
    return held.turn;
}

void CKLVExportSession::WriteHeldBlocks()
{
    if (held.points <= 0)
        return;
    const HeldBlocks blocks = std::exchange(held, HeldBlocks{});
    // The files stay open from block to block: opening a tiq file and
    // reading its first lines for every block cost the thread behind a good
    // part of its time.
    if (format == ExportFormat::TIQ) {
        if (!tiqAppender)
            tiqAppender = std::make_unique<CKTIQAppender>(outputs.WriteName(0));
        writeBehind[0].Start([appender = tiqAppender.get(), stored = reinterpret_cast<int32_t*>(blocks.turn),
                              n = blocks.points] { appender->Append(stored, n); });
        return;
    }
    if (!matWriter)
        matWriter = std::make_unique<CKMATPartsWriter>(outputs.WriteName(0));
    float* real = reinterpret_cast<float*>(blocks.turn);
    writeBehind[0].Start([writer = matWriter.get(), real, imag = real + 2 * kBlockSize,
                          at = CKMATFile::Placement{blocks.iPos, blocks.qPos, blocks.points}] {
        writer->Write(real, imag, at);
    });
}

void CKLVExportSession::WriteWARP(bool first)
{
    CKWARPFile writer;
    writer.SetFileName(fileName.c_str());
    writer.WriteInto(outputs.WriteName(0), outputs.WriteName(1));
    writer.scaleFactor = ScaleFactorFor(ExportFormat::WARP);
    if (first) {
        writer.sampleRate = fileInfo->sampleRate;
        writer.centerFreq = fileInfo->centerFreq;
        writer.span = fileInfo->span;
        writer.SetTimeOrigin(&fileInfo->timeOrigin);
        writer.WriteHeader();
        writer.WriteData(readRequest->data.get());
        return;
    }
    const CKCArrayTD& block = *readRequest->data;
    uint8_t* stored = reinterpret_cast<uint8_t*>(TurnBuffer(false, block.numPoints));
    writer.StoreData(&block, stored);
    writeBehind[0].Start([name = fileName, header = outputs.WriteName(0), data = outputs.WriteName(1), stored,
                          n = block.numPoints] {
        CKWARPFile behind;
        behind.SetFileName(name.c_str());
        behind.WriteInto(header, data);
        behind.AppendStored(stored, n);
    });
}

void CKLVExportSession::WriteAgilentBin(bool first)
{
    CKAgilentBinFile writer;
    writer.SetFileName(fileName.c_str());
    writer.WriteInto(outputs.WriteName(0), outputs.WriteName(1));
    writer.yScale = ScaleFactorFor(ExportFormat::AgilentBin);
    if (first) {
        writer.sampleRate = fileInfo->sampleRate;
        writer.centerFreq = fileInfo->centerFreq;
        writer.span = fileInfo->span;
        writer.SetTimeOrigin(&fileInfo->timeOrigin);
        writer.WriteHeader();
        writer.WriteData(readRequest->data.get());
        return;
    }
    const CKCArrayTD& block = *readRequest->data;
    int16_t* stored = TurnBuffer(false, block.numPoints);
    writer.StoreData(&block, stored);
    writeBehind[0].Start([name = fileName, header = outputs.WriteName(0), data = outputs.WriteName(1), stored,
                          n = block.numPoints] {
        CKAgilentBinFile behind;
        behind.SetFileName(name.c_str());
        behind.WriteInto(header, data);
        behind.AppendStored(stored, n);
    });
}

void CKLVExportSession::WriteText(bool first)
{
    const CKCArrayTD& block = *readRequest->data;
    const std::string nameText = outputs.WriteName(0);
    const char* name = nameText.c_str();
    if (agilentFormat) {
        CKAgilentVSATxtFile writer;
        LentSamples lent(*readRequest->data, writer);
        if (first)
            writer.WriteToFile(name);
        else
            writer.AppendToFile(name);
        return;
    }
    CKIQFile writer;
    if (first)
        writer.WriteToFile(block.data, block.numPoints, block.sampleRate, block.startTime, name);
    else
        writer.AppendToFile(block.data, block.numPoints, block.sampleRate, block.startTime, name);
}

// ---- names ----

ExportFormat CKLVExportSession::FormatOfName(const std::string& name)
{
    const char* n = name.c_str();
    if (CKRecordingName::IsKIQName(n))
        return ExportFormat::KIQ;
    if (CKRecordingName::IsTIQName(n))
        return ExportFormat::TIQ;
    if (CKMATFile::IsMATFile(n))
        return ExportFormat::MAT;
    if (CKRecordingName::IsWARPHeaderName(n) || CKRecordingName::IsWARPDataName(n))
        return ExportFormat::WARP;
    if (CKRecordingName::IsAgilentHeaderName(n) || CKRecordingName::IsAgilentDataName(n))
        return ExportFormat::AgilentBin;
    return ExportFormat::Text;
}

std::vector<std::string> CKLVExportSession::OutputFileNames(const std::string& name)
{
    switch (FormatOfName(name)) {
    case ExportFormat::KIQ: {
        std::string i, q;
        CKKIQFile::CreateIFileName(i, name.c_str());
        CKKIQFile::CreateQFileName(q, name.c_str());
        return {i, q};
    }
    case ExportFormat::WARP:
        return {CKWARPFile::MakeHeaderFileName(name.c_str()), CKWARPFile::MakeDataFileName(name.c_str())};
    case ExportFormat::AgilentBin:
        return {CKAgilentBinFile::MakeHeaderFileName(name.c_str()), CKAgilentBinFile::MakeDataFileName(name.c_str())};
    default:
        return {name};
    }
}
