#include "recording/CKLVDataMgr.h"

#include "framework/CKAppState.h"
#include "framework/CKError.h"
#include "framework/CKFileUtils.h"
#include "framework/CKGetSetData.h"
#include "framework/CKStatusBar.h"
#include "framework/CKUIThread.h"
#include "framework/CKWorkingFolder.h"
#include "platform/Prompter.h"
#include "platform/RegularFile.h"
#include "platform/ScopeExit.h"
#include "recording/CKAgilentBinFile.h"
#include "recording/CKErrorTrace.h"
#include "recording/CKFileStream.h"
#include "recording/CKFileInfo.h"
#include "recording/CKTIQFile.h"
#include "recording/CKWARPFile.h"
#include "recording/DataReadRequest.h"
#include "signal/CKArrayMath.h"
#include "signal/CKFileMarker.h"
#include "signal/CKSignalAlloc.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

constexpr const char* kCaption = "CKLVDataMgr";
constexpr const char* kNoInput = "No input file selected.";
constexpr const char* kUnsupported = "Unsupported file type.";

void Warn(const std::string& text)
{
    plat::MessageBoxRequest box;
    box.text = text;
    box.caption = kCaption;
    box.buttons = plat::Buttons::Ok;
    box.icon = plat::Icon::Warning;
    box.topmost = true;
    plat::Prompter::Current().MessageBox(box);
}

[[noreturn]] void UnknownParameter()
{
    throw new CKError("Unknown parameter type.");
}

void Expect(const CKGetSetData& record, GetSetDataType kind)
{
    if (record.dataType != kind)
        UnknownParameter();
}

// The checks of CKCArrayTD::Set on samples a reader left in the request:
// a read that gave none fails as the Set of its samples would.
void CheckSamples(const CKCArrayTD& samples)
{
    if (!samples.data)
        throw new CKError("Null pointer to data.", "CKCArrayTD::Set");
    if (samples.numPoints <= 0)
        throw new CKError("Invalid number of input points.", "CKCArrayTD::Set");
    if (!(samples.sampleRate > 0.0) || !std::isfinite(samples.sampleRate))
        throw new CKError("Invalid sample rate.", "CKCArrayTD::Set");
}

void SwapSamples(CKCArrayTD& a, CKCArrayTD& b)
{
    std::swap(a.data, b.data);
    std::swap(a.numPoints, b.numPoints);
}

// Takes over the samples of a reader's array: the request's array gets the
// reader's buffer and the reader the request's old one (freed or reused by
// its next read). The checks of CKCArrayTD::Set come first, so a reader that
// returned no samples leaves the request as it was.
void TakeSamples(CKCArrayTD& from, CKCArrayTD& into)
{
    CheckSamples(from);
    SwapSamples(from, into);
    into.sampleRate = from.sampleRate;
    into.startTime = from.startTime;
}

// The name without folder and extension, a trailing channel letter (first
// `first`, then `second` when given) and then a trailing blank cut.
std::string BaseOf(const std::string& path, const char* first, const char* second)
{
    std::string name;
    CKFileUtils::GetName(path.c_str(), name);
    auto cutLetter = [&name](const char* letters) {
        if (letters && !name.empty() && std::strchr(letters, name.back()))
            name.pop_back();
    };
    cutLetter(first);
    cutLetter(second);
    if (!name.empty() && name.back() == ' ')
        name.pop_back();
    return name;
}

bool IsFile(const std::string& name)
{
    struct stat st;
    return !name.empty() && ::stat(name.c_str(), &st) == 0;
}

// The two files of the pair that a kiq name stands for; false when the name
// makes none.
bool PairNames(const std::string& name, std::string& iName, std::string& qName)
{
    if (!CKKIQFile::IsKIQFile(name.c_str()))
        return false;
    try {
        CKKIQFile::CreateIFileName(iName, name.c_str());
        CKKIQFile::CreateQFileName(qName, name.c_str());
        return true;
    } catch (CKError* e) {
        delete e;
        return false;
    }
}

// Both files of the pair that a kiq name stands for are there.
bool PairExists(const std::string& name)
{
    std::string iName, qName;
    return PairNames(name, iName, qName) && IsFile(iName) && IsFile(qName);
}

// A relative name is read from the program's working folder, so that is the
// folder it is made whole against: a setting that stores it then names the
// same file from any folder the program starts in. "." steps are dropped;
// ".." steps stay, as a link on the way may lead elsewhere than its parent.
std::string AbsoluteName(const std::string& name)
{
    if (name.empty() || name.front() == '/')
        return name;
    std::error_code ec;
    const std::filesystem::path whole = std::filesystem::absolute(name, ec);
    if (ec)
        return name;
    std::filesystem::path out;
    for (const std::filesystem::path& step : whole)
        if (step != ".")
            out /= step;
    return out.string();
}

// Why a recalled input name cannot be read as a recording, in the words of
// the reader's refusal, when one of the files it stands for (the two files
// of a kiq pair that is there, else the name itself) is there but is no
// regular file; empty otherwise. Looked at through the same checks as the
// readers open with, which never wait on a FIFO.
std::string NoRecordingFileText(const std::string& name)
{
    std::vector<std::string> files;
    std::string iName, qName;
    if (PairExists(name) && PairNames(name, iName, qName))
        files = {iName, qName};
    else
        files = {name};
    for (const std::string& file : files) {
        plat::FileRefusal refusal = plat::FileRefusal::None;
        const int fd = plat::OpenRegularFile(file, plat::FileAccess::Read, refusal);
        if (fd >= 0) {
            ::close(fd);
            continue;
        }
        std::string text = CKFileStream::RefusalText("Error opening input file.", file, refusal);
        if (!text.empty())
            return text;
    }
    return std::string();
}

// A refusal names the files the user gave, whatever the reader's own words
// say: its box may stand over another window, and a client reads it in the
// log long after. The reader's words stay as they are where they name one
// of the files already, or the other file of its pair (as the refusal of a
// FIFO, of a kiq partner or of an Agilent data file does).
std::string NamingTheFiles(const std::string& why, const CKInputChoice& choice)
{
    const std::vector<std::string> given =
        choice.separate ? std::vector<std::string>{choice.iName, choice.qName} : std::vector<std::string>{choice.name};
    std::vector<std::string> named;
    for (const std::string& file : given) {
        if (file.empty())
            continue;
        std::vector<std::string> related = {file};
        std::string iName, qName;
        switch (InputFileTypeOfName(file.c_str())) {
        case InputFileType::KIQ:
            if (PairNames(file, iName, qName))
                related.insert(related.end(), {iName, qName});
            break;
        case InputFileType::AgilentBin:
            related.insert(related.end(), {CKAgilentBinFile::MakeHeaderFileName(file.c_str()),
                                           CKAgilentBinFile::MakeDataFileName(file.c_str())});
            break;
        case InputFileType::WARP:
            related.insert(related.end(),
                           {CKWARPFile::MakeHeaderFileName(file.c_str()), CKWARPFile::MakeDataFileName(file.c_str())});
            break;
        default:
            break;
        }
        for (const std::string& r : related)
            if (why.find(r) != std::string::npos)
                return why;
        named.push_back(file);
    }
    if (named.empty())
        return why;
    std::string text = why + (named.size() == 1 ? "\nFile: " : "\nFiles: ");
    for (std::size_t k = 0; k < named.size(); ++k)
        text += (k ? ", " : "") + named[k];
    return text;
}

// Why a name of no format the program reads is refused: a file that is no
// regular file (a device, a FIFO, a folder) or is not there says so, as a
// recording's would; a regular file says that its name decides.
std::string UnsupportedText(const std::string& name)
{
    if (const std::string refused = NoRecordingFileText(name); !refused.empty())
        return refused;
    if (!name.empty() && !std::filesystem::exists(name))
        return CKFileStream::RefusalText("Error opening input file.", name, plat::FileRefusal::CannotOpen, ENOENT);
    return std::string(kUnsupported) + "\n" + name +
           ": its name ends in none of the endings of the formats read (.kiq, .tiq, .whr, .wdf, .bin.txt, .bin, "
           ".txt, .csv)";
}

} // namespace

CKLVDataMgr::CKLVDataMgr(const char* startupInput)
{
    this->startupInput = startupInput ? startupInput : "";
    startupInputWaiting = !this->startupInput.empty();
}

// ---- names ----

std::string CKLVDataMgr::GetInputFileName() const
{
    std::lock_guard<std::mutex> hold(namesLock);
    return fileName;
}

std::string CKLVDataMgr::GetIFileName() const
{
    std::lock_guard<std::mutex> hold(namesLock);
    return iFileName;
}

std::string CKLVDataMgr::GetQFileName() const
{
    std::lock_guard<std::mutex> hold(namesLock);
    return qFileName;
}

void CKLVDataMgr::StoreName(std::string& field, const char* name)
{
    {
        std::lock_guard<std::mutex> hold(namesLock);
        field = name;
    }
    // The next read opens the files of the new input afresh, even when the
    // name is the one read before: selecting a file again reads it as it is.
    kiqPair.Close();
    UpdateFileSelected();
}

void CKLVDataMgr::UpdateFileSelected()
{
    std::lock_guard<std::mutex> hold(namesLock);
    if (!holdFileSelected)
        fileSelected = useSeparateIQFiles ? (!iFileName.empty() && !qFileName.empty()) : !fileName.empty();
}

void CKLVDataMgr::SetUseSeparateIQFiles(bool separate)
{
    useSeparateIQFiles = separate;
    kiqPair.Close();
    UpdateFileSelected();
}

void CKLVDataMgr::ShowInputName()
{
    CKStatusBar* bar = statusBar.load();
    // The recording named on the command line stays named while it waits:
    // what the startup recall reads before it is not worth a flash.
    if (!bar || startupInputWaiting.load())
        return;
    {
        // A preset, or a recall whose recording is missing, leaves another
        // input or none: the name read before is no longer what is open.
        std::lock_guard<std::mutex> hold(namesLock);
        if (!shownInputName.empty() && shownInputName != (useSeparateIQFiles ? iFileName : fileName))
            shownInputName.clear();
    }
    if (!shownInputName.empty()) {
        bar->SetPaneText(StatusBarSlot::Reading, shownInputName.c_str());
        paneNamed = true;
    } else if (paneNamed) {
        // What it named is gone or was refused, and nothing else is open.
        bar->SetPaneText(StatusBarSlot::Reading, " ");
        paneNamed = false;
    }
}

void CKLVDataMgr::InputWasRead(const std::string& iName, const std::string& qName, const std::string& name,
                               bool separate)
{
    {
        // Only the current input: the waveform file is read the same way.
        std::lock_guard<std::mutex> hold(namesLock);
        const bool current = separate == useSeparateIQFiles.load() &&
                             (separate ? iName == iFileName && qName == qFileName : name == fileName);
        if (!current)
            return;
    }
    // A pair is named by its I file.
    shownInputName = separate ? iName : name;
    ShowInputName();
}

void CKLVDataMgr::SetStatusBar(CKStatusBar* bar)
{
    statusBar = bar;
    textReader.statusBar = bar;
    // The recording named on the command line is named as soon as its file
    // information reads, before the start-up opens it. A text file is read
    // only when opened (its scan may take long).
    if (bar && startupInputWaiting.load() && !paneNamed &&
        InputFileTypeOfName(startupInput.c_str()) != InputFileType::Text) {
        try {
            delete GetFileInfo("", "", startupInput, false);
            bar->SetPaneText(StatusBarSlot::Reading, AbsoluteName(startupInput).c_str());
            paneNamed = true;
        } catch (CKError* e) {
            delete e;
        }
    }
    ShowInputName();
}

void CKLVDataMgr::SetIFileName(const char* name)
{
    CKTraced("CKLVDataMgr::SetIFileName", [&] {
        if (!name)
            throw new CKError("Attempt to set I file name to a Null string.");
        StoreName(iFileName, name);
    });
}

void CKLVDataMgr::SetQFileName(const char* name, bool keepSettings)
{
    CKTraced("CKLVDataMgr::SetQFileName", [&] {
        if (!name)
            throw new CKError("Attempt to set Q file name to a Null string.");
        StoreName(qFileName, name);
        BroadcastResetForNewFile(keepSettings);
    });
}

void CKLVDataMgr::SetFileName(const char* name, bool keepSettings)
{
    CKTraced("CKLVDataMgr::SetFileName", [&] {
        if (!name)
            throw new CKError("Attempt to set file name to a Null string.");
        StoreName(fileName, name);
        if (CKTxtIQInputFile::IsTextFile(name)) {
            textReader.SetFileName(name);
            NoteTextInput();
        }
        BroadcastResetForNewFile(keepSettings);
    });
}

bool CKLVDataMgr::IsTextLayoutRefusal(const CKError* error)
{
    const char* text = error ? error->GetMessage() : nullptr;
    // The refusal goes on with the file's name.
    return text && std::string_view(text).starts_with(std::string(kCannotLoadText) + kTextLayoutText);
}

void CKLVDataMgr::OpenInput(const CKInputChoice& chosen)
{
    CKTraced("CKLVDataMgr::OpenInput", [&] {
        CKInputChoice choice = chosen;
        for (std::string* name : {&choice.iName, &choice.qName, &choice.name})
            *name = AbsoluteName(*name);
        const bool keepSettings = choice.keepSettings.value_or(keepSettingOnNewFile);
        const bool text = !choice.separate && InputFileTypeOfName(choice.name.c_str()) == InputFileType::Text;
        const int formatInUse = textReader.dataFormat;
        const double rateInUse = textReader.fileSampleRate;
        try {
            TryInput(choice);
        } catch (CKError* e) {
            // The input in use goes on as it was, and a later text input
            // (the remote's) finds the layout chosen before.
            kiqPair.Close();
            if (text) {
                textReader.dataFormat = formatInUse;
                textReader.fileSampleRate = rateInUse;
                RestoreTextInput();
            }
            const std::string why = e->GetMessage() ? e->GetMessage() : "";
            e->SetMessage((kCannotLoadText + NamingTheFiles(why, choice)).c_str());
            throw;
        }
        {
            // Others see the old input or the new one, never a mix.
            std::lock_guard<std::mutex> hold(namesLock);
            useSeparateIQFiles = choice.separate;
            if (choice.separate) {
                iFileName = choice.iName;
                qFileName = choice.qName;
            } else {
                fileName = choice.name;
            }
        }
        if (choice.warpNullDCOffset)
            warpNullDCOffset = *choice.warpNullDCOffset;
        kiqPair.Close();
        UpdateFileSelected();
        if (text)
            NoteTextInput();
        keepSettingOnNewFile = keepSettings;
        BroadcastResetForNewFile(keepSettings);
        InputWasRead(choice.iName, choice.qName, choice.name, choice.separate);
    });
}

void CKLVDataMgr::OpenStartupInput()
{
    if (!startupInputWaiting.load())
        return;
    CKTraced("CKLVDataMgr::OpenStartupInput", [&] {
        // Tried once, however it ends; then the first pane names what is
        // open, and those who wait for the start-up to settle may go on.
        const plat::ScopeExit settled([this] {
            startupInputWaiting = false;
            ShowInputName();
        });
        CKInputChoice choice;
        choice.name = startupInput;
        try {
            OpenInput(choice);
        } catch (CKError* e) {
            // The input stays as it was (the startup file's, or none): one
            // box says why.
            const std::string why = e->GetMessage() ? e->GetMessage() : "";
            delete e;
            Warn(why);
            return;
        }
        if (TestReadFile() != KIQHeaderStatus::Complete)
            Warn(kHeaderDefaultsText);
    });
}

void CKLVDataMgr::TryInput(const CKInputChoice& choice)
{
    const std::string none;
    const std::string& iName = choice.separate ? choice.iName : none;
    const std::string& qName = choice.separate ? choice.qName : none;
    const std::string& name = choice.separate ? none : choice.name;
    if (!choice.separate && InputFileTypeOfName(name.c_str()) == InputFileType::Text) {
        textReader.SetFileName(name.c_str());
        if (choice.textFormat != 0)
            textReader.SetDataFormat(choice.textFormat);
        if (choice.textSampleRate != 0.0)
            textReader.SetFileSampleRate(choice.textSampleRate);
        // Nothing in the file says how its columns are laid out.
        if (textReader.dataFormat < 1 || textReader.dataFormat > 4)
            throw new CKError(kTextLayoutText);
    }
    delete GetFileInfo(iName, qName, name, choice.separate);
    DataReadRequest request;
    request.ReadPointsFrom(0, kTestReadPoints);
    if (ReadFileData(iName, qName, name, choice.separate, &request) == KIQHeaderStatus::NoRateNoSpan)
        throw new CKError("Both input file sample rate and span parameters may be missing or corrupt.");
}

void CKLVDataMgr::NoteTextInput()
{
    textInput.name = textReader.fileName;
    textInput.dataFormat = textReader.dataFormat;
    textInput.sampleRate = textReader.fileSampleRate;
}

void CKLVDataMgr::RestoreTextInput()
{
    const std::string current = GetInputFileName();
    if (useSeparateIQFiles || current.empty() || current != textInput.name)
        return;
    textReader.SetFileName(current.c_str());
    if (textInput.dataFormat >= 1 && textInput.dataFormat <= 4)
        textReader.SetDataFormat(textInput.dataFormat);
    if (textInput.sampleRate > 0.0 && std::isfinite(textInput.sampleRate))
        textReader.SetFileSampleRate(textInput.sampleRate);
}

void CKLVDataMgr::SetWaveformFileName(const char* name)
{
    CKTraced("CKLVDataMgr::SetWaveformFileName", [&] {
        if (!name)
            throw new CKError("Attempt to set waveform file name to a Null string.");
        waveformFileName = name;
    });
}

void CKLVDataMgr::SetUserTimeOrigin(const CKDateTime* origin)
{
    CKTraced("CKLVDataMgr::SetUserTimeOrigin", [&] {
        if (!origin)
            throw new CKError("Null pointer to user time origin.");
        userTimeOrigin = *origin;
    });
}

void CKLVDataMgr::BroadcastResetForNewFile(bool keepSettings)
{
    useFileFreqOrigin = true;
    useFileTimeOrigin = true;
    {
        std::lock_guard<std::mutex> hold(namesLock);
        if (holdFileSelected) {
            resetAfterHold = keepSettings;
            return;
        }
    }
    PostResetForNewFile(keepSettings);
}

void CKLVDataMgr::ReleaseFileSelected()
{
    std::optional<bool> reset;
    {
        std::lock_guard<std::mutex> hold(namesLock);
        holdFileSelected = false;
        reset = std::exchange(resetAfterHold, std::nullopt);
    }
    UpdateFileSelected();
    if (reset)
        PostResetForNewFile(*reset);
}

void CKLVDataMgr::PostResetForNewFile(bool keepSettings)
{
    for (CKUIThread* receiver : {gPlaybackSessionThread, gSearchSessionThread, gSpgmMgrThread, gPlotMgrThread,
                                 gViewSpgmMgrThread, gExportSessionThread}) {
        // A receiver that does not serve (yet) misses nothing it could use.
        // No waiting for room: playback may be waiting on this thread for a
        // chunk while its own queue is full.
        if (receiver)
            receiver->PutMessageNoWait(CKQueueMessage(MsgResetForNewFile, keepSettings ? 1 : 0, 0));
    }
}

// ---- reader choice ----

InputFileType CKLVDataMgr::GetInputFileType() const
{
    std::lock_guard<std::mutex> hold(namesLock);
    if (useSeparateIQFiles)
        return InputFileTypeOfPair(iFileName.c_str(), qFileName.c_str());
    return InputFileTypeOfName(fileName.c_str());
}

CKLVDataMgr::Source CKLVDataMgr::ChooseReader(const std::string& iName, const std::string& qName,
                                              const std::string& name, bool separate) const
{
    Source s;
    if (separate) {
        if (iName.empty() || qName.empty())
            throw new CKError(kNoInput);
        if (InputFileTypeOfPair(iName.c_str(), qName.c_str()) != InputFileType::KIQ)
            throw new CKError(kUnsupported);
        s.type = InputFileType::KIQ;
        s.iName = iName;
        s.qName = qName;
        return s;
    }
    if (name.empty())
        throw new CKError(kNoInput);
    s.type = InputFileTypeOfName(name.c_str());
    s.name = name;
    if (s.type == InputFileType::Unknown)
        throw new CKError(UnsupportedText(name).c_str());
    if (s.type == InputFileType::KIQ) {
        CKKIQFile::CreateIFileName(s.iName, name.c_str());
        CKKIQFile::CreateQFileName(s.qName, name.c_str());
    }
    return s;
}

void CKLVDataMgr::ApplyOrigins(CKFileInfo& info) const
{
    if (!useFileTimeOrigin)
        info.timeOrigin = userTimeOrigin;
    if (!useFileFreqOrigin)
        info.centerFreq = userFreqOrigin;
}

// ---- file information, markers, samples ----

CKFileInfo* CKLVDataMgr::GetFileInfo(const std::string& iName, const std::string& qName,
                                      const std::string& name, bool separate)
{
    return CKTraced("CKLVDataMgr::GetFileInfo", [&] {
        const Source source = ChooseReader(iName, qName, name, separate);
        std::unique_ptr<CKFileInfo> info(cksignal::NewObject<CKFileInfo>());
        if (source.type != InputFileType::Text)
            textReader.DeleteData();
        switch (source.type) {
        case InputFileType::KIQ:
            CKKIQFile::GetFileInfo(source.iName.c_str(), info.get());
            break;
        case InputFileType::TIQ:
            CKTIQFile::GetFileInfo(info.get(), source.name.c_str());
            break;
        case InputFileType::WARP: {
            CKWARPFile reader;
            reader.SetFileName(source.name.c_str());
            reader.GetFileInfo(info.get());
            break;
        }
        case InputFileType::AgilentBin: {
            CKAgilentBinFile reader;
            reader.SetFileName(source.name.c_str());
            reader.GetFileInfo(info.get());
            break;
        }
        case InputFileType::Text:
            textReader.GetFileInfo(info.get());
            break;
        case InputFileType::Unknown:
            throw new CKError(kUnsupported);
        }
        ApplyOrigins(*info);
        InputWasRead(iName, qName, name, separate);
        return info.release();
    });
}

float CKLVDataMgr::GetQFileScaleFactor(const std::string& iName, const std::string& qName, const std::string& name,
                                       bool separate)
{
    return CKTraced("CKLVDataMgr::GetQFileScaleFactor", [&] {
        const Source source = ChooseReader(iName, qName, name, separate);
        if (source.type != InputFileType::KIQ)
            throw new CKError("The input is not a kiq file pair: it has no Q file.");
        CKFileInfo info;
        CKKIQFile::GetFileInfo(source.qName.c_str(), &info);
        return info.scaleFactor;
    });
}

CKFileMarkerList* CKLVDataMgr::GetFileMarkers(const std::string& iName, const std::string& qName,
                                               const std::string& name, bool separate)
{
    return CKTraced("CKLVDataMgr::GetFileMarkers", [&] {
        const Source source = ChooseReader(iName, qName, name, separate);
        std::unique_ptr<CKFileMarkerList> list(cksignal::NewObject<CKFileMarkerList>());
        if (source.type == InputFileType::KIQ) {
            CKKIQMarkerList markers;
            CKKIQFile::GetFileMarkers(source.iName.c_str(), &markers);
            list->AddList(&markers);
        } else if (source.type == InputFileType::WARP) {
            CKWARPFile reader;
            reader.SetFileName(source.name.c_str());
            reader.ReadMarkers();
            list->AddList(reader.markers.get());
        }
        return list.release();
    });
}

KIQHeaderStatus CKLVDataMgr::ReadKIQPair(const Source& source, DataReadRequest& request)
{
    const CKKIQPairReader::Facts facts = kiqPair.Read(source.iName, source.qName, request, *request.data);
    if (facts.status == KIQHeaderStatus::NoRateNoSpan)
        return facts.status;
    // The reader gives the samples no time origin: the file's is its first
    // marker's, as its file information says. A read that cannot tell it
    // fails without samples.
    try {
        request.timeOrigin = useFileTimeOrigin ? kiqPair.FileTimeOrigin(source.iName) : userTimeOrigin;
    } catch (CKError*) {
        request.data->DeleteData();
        throw;
    }
    request.sampleRate = facts.sampleRate;
    request.pointsInFile = facts.pointsInFile;
    request.endOfFile = facts.endOfFile;
    request.centerFreq = useFileFreqOrigin ? facts.centerFreq : userFreqOrigin;
    return facts.status;
}

KIQHeaderStatus CKLVDataMgr::ReadFileData(const std::string& iName, const std::string& qName,
                                          const std::string& name, bool separate, DataReadRequest* request)
{
    return CKTraced("CKLVDataMgr::ReadFileData", [&] {
        const Source source = ChooseReader(iName, qName, name, separate);
        if (!request)
            throw new CKError("Null pointer to input data.");
        if (!request->data)
            request->data.reset(cksignal::NewObject<CKCArrayTD>());
        CKCArrayTD& into = *request->data;
        const CKReadOptions& options = *request;

        if (source.type == InputFileType::KIQ) {
            const KIQHeaderStatus status = ReadKIQPair(source, *request);
            if (status != KIQHeaderStatus::NoRateNoSpan) {
                into.timeOrigin = request->timeOrigin;
                into.freqOrigin = request->centerFreq;
            }
            return status;
        }

        // The file's facts, from the reader.
        double sampleRate = 0.0, centerFreq = 0.0;
        int64_t pointsInFile = 0;
        uint8_t endOfFile = 0;
        CKDateTime fileOrigin;
        switch (source.type) {
        case InputFileType::TIQ: {
            // The reader reads into its own array: it holds the request's
            // buffer for the read, so the samples land there.
            CKTIQFile reader;
            static_cast<CKReadOptions&>(reader) = options;
            SwapSamples(reader, into);
            try {
                reader.ReadFromFile(source.name.c_str());
            } catch (CKError*) {
                SwapSamples(reader, into);
                throw;
            }
            SwapSamples(reader, into);
            into.sampleRate = reader.sampleRate;
            into.startTime = reader.startTime;
            CheckSamples(into);
            sampleRate = reader.sampleRate;
            centerFreq = reader.centerFreq;
            pointsInFile = reader.pointsInFile;
            endOfFile = reader.endOfFile;
            fileOrigin = reader.timeOrigin;
            break;
        }
        case InputFileType::WARP: {
            CKWARPFile reader;
            reader.SetFileName(source.name.c_str());
            reader.ReadHeader();
            reader.ReadNumDataPoints();
            reader.nullDCOffset = warpNullDCOffset ? 1 : 0;
            static_cast<CKReadOptions&>(reader) = options;
            reader.ReadData(into);
            CheckSamples(into);
            sampleRate = reader.sampleRate;
            centerFreq = reader.centerFreq;
            pointsInFile = reader.numPoints;
            endOfFile = reader.endOfFile;
            fileOrigin = reader.timeOrigin ? *reader.timeOrigin : CKDateTime();
            break;
        }
        case InputFileType::AgilentBin: {
            CKAgilentBinFile reader;
            reader.SetFileName(source.name.c_str());
            reader.ReadHeader();
            reader.ReadNumDataPoints();
            static_cast<CKReadOptions&>(reader) = options;
            reader.ReadData(into);
            CheckSamples(into);
            sampleRate = reader.sampleRate;
            centerFreq = reader.centerFreq;
            pointsInFile = reader.numPoints;
            endOfFile = reader.endOfFile;
            fileOrigin = reader.timeOrigin ? *reader.timeOrigin : CKDateTime();
            break;
        }
        case InputFileType::Text:
            static_cast<CKReadOptions&>(textReader) = options;
            textReader.ReadData();
            TakeSamples(textReader, into);
            sampleRate = textReader.fileSampleRate;
            centerFreq = textReader.centerFreq;
            pointsInFile = textReader.pointsInFile;
            endOfFile = textReader.endOfFile;
            fileOrigin = textReader.timeOrigin;
            break;
        default:
            throw new CKError(kUnsupported);
        }
        request->sampleRate = sampleRate;
        request->pointsInFile = pointsInFile;
        request->endOfFile = endOfFile;
        request->timeOrigin = useFileTimeOrigin ? fileOrigin : userTimeOrigin;
        request->centerFreq = useFileFreqOrigin ? centerFreq : userFreqOrigin;
        // The block carries the same origins as the request.
        into.timeOrigin = request->timeOrigin;
        into.freqOrigin = request->centerFreq;
        return KIQHeaderStatus::Complete;
    });
}

KIQHeaderStatus CKLVDataMgr::TestReadFile()
{
    return CKTraced("CKLVDataMgr::TestReadFile", [&] {
        DataReadRequest request;
        request.ReadPointsFrom(0, kTestReadPoints);
        const bool separate = useSeparateIQFiles;
        const std::string iName = GetIFileName(), qName = GetQFileName(), name = GetInputFileName();
        KIQHeaderStatus status = KIQHeaderStatus::Complete;
        try {
            status = ReadFileData(iName, qName, name, separate, &request);
        } catch (CKError* e) {
            // A recalled input is read here first: its refusal names it too.
            CKInputChoice input;
            input.separate = separate;
            input.iName = iName;
            input.qName = qName;
            input.name = name;
            e->SetMessage(NamingTheFiles(e->GetMessage() ? e->GetMessage() : "", input).c_str());
            throw;
        }
        if (status != KIQHeaderStatus::NoRateNoSpan)
            InputWasRead(iName, qName, name, separate);
        return status;
    });
}

bool CKLVDataMgr::IsFileReadable()
{
    try {
        delete GetFileInfo(GetIFileName(), GetQFileName(), GetInputFileName(), useSeparateIQFiles);
        return true;
    } catch (CKError* e) {
        delete e;
        return false;
    }
}

// ---- names for other subsystems ----

const std::string& CKLVDataMgr::MakeBaseFileName()
{
    baseFileName.clear();
    try {
        std::string made;
        if (useSeparateIQFiles) {
            const std::string iName = GetIFileName(), qName = GetQFileName();
            if (!iName.empty())
                made = BaseOf(iName, "Ii", nullptr);
            else if (!qName.empty())
                made = BaseOf(qName, "Qq", nullptr);
        } else {
            const std::string name = GetInputFileName();
            if (!name.empty())
                made = BaseOf(name, "Ii", "Qq");
        }
        baseFileName = made;
    } catch (CKError* e) {
        delete e;
        baseFileName.clear();
    }
    return baseFileName;
}

const std::string& CKLVDataMgr::MakeProgramFolderName()
{
    CKTraced("CKLVDataMgr::MakeProgramFolderName", [&] { programFolder = CKAppState::GetProgramFolder() + "/"; });
    return programFolder;
}

std::string CKLVDataMgr::MakeCarrierSearchTempFileName()
{
    return CKTraced("CKLVDataMgr::MakeCarrierSearchTempFileName",
                    [] { return CKWorkingFolder::File("Carrier Search Results.bincarsrch"); });
}

std::string CKLVDataMgr::MakePruningTempFileName()
{
    return CKTraced("CKLVDataMgr::MakePruningTempFileName",
                    [] { return CKWorkingFolder::File("Carrier Pruning Results.bincarsrch"); });
}

// ---- requests ----

void CKLVDataMgr::SetParam(CKGetSetData* record)
{
    CKTraced("CKLVDataMgr::SetParam", [&] {
        if (!record)
            throw new CKError("Null pointer to input data.");
        CKGetSetData& r = *record;
        switch (static_cast<DataMgrParam>(r.paramType)) {
        case DataMgrParam::StatusBar:
            Expect(r, GetSetDataType::Pointer);
            SetStatusBar(static_cast<CKStatusBar*>(r.pointerValue));
            return;
        case DataMgrParam::UseSeparateIQFiles:
            Expect(r, GetSetDataType::Bool);
            SetUseSeparateIQFiles(r.boolValue);
            return;
        case DataMgrParam::InputIFile:
            Expect(r, GetSetDataType::String);
            SetIFileName(r.stringValue.c_str());
            return;
        case DataMgrParam::InputQFile:
            Expect(r, GetSetDataType::String);
            SetQFileName(r.stringValue.c_str(), keepSettingOnNewFile);
            return;
        case DataMgrParam::InputFile:
            Expect(r, GetSetDataType::String);
            SetFileName(r.stringValue.c_str(), keepSettingOnNewFile);
            return;
        case DataMgrParam::OpenInputChoice: {
            Expect(r, GetSetDataType::Pointer);
            const auto* choice = static_cast<const CKInputChoice*>(r.pointerValue);
            if (!choice)
                throw new CKError("Null pointer to input data.");
            OpenInput(*choice);
            return;
        }
        case DataMgrParam::ReadData:
        case DataMgrParam::ReadWaveformData: {
            Expect(r, GetSetDataType::ReadRequest);
            auto* request = static_cast<DataReadRequest*>(r.pointerValue);
            if (static_cast<DataMgrParam>(r.paramType) == DataMgrParam::ReadData) {
                ReadFileData(GetIFileName(), GetQFileName(), GetInputFileName(), useSeparateIQFiles, request);
            } else {
                if (waveformFileName.empty())
                    throw new CKError("No waveform input file selected.");
                ReadFileData("", "", waveformFileName, false, request);
            }
            return;
        }
        case DataMgrParam::KeepSettingOnNewFile:
            Expect(r, GetSetDataType::Bool);
            keepSettingOnNewFile = r.boolValue;
            return;
        case DataMgrParam::WaveformFile:
            Expect(r, GetSetDataType::String);
            SetWaveformFileName(r.stringValue.c_str());
            return;
        case DataMgrParam::UseFileTimeOrigin:
            Expect(r, GetSetDataType::Bool);
            useFileTimeOrigin = r.boolValue;
            return;
        case DataMgrParam::UserTimeOrigin:
            Expect(r, GetSetDataType::Pointer);
            SetUserTimeOrigin(static_cast<const CKDateTime*>(r.pointerValue));
            return;
        case DataMgrParam::UseFileFreqOrigin:
            Expect(r, GetSetDataType::Bool);
            useFileFreqOrigin = r.boolValue;
            return;
        case DataMgrParam::UserFreqOrigin:
            Expect(r, GetSetDataType::Double);
            userFreqOrigin = r.doubleValue;
            return;
        case DataMgrParam::TextDataFormat:
            Expect(r, GetSetDataType::Int);
            textReader.SetDataFormat(r.intValue);
            return;
        case DataMgrParam::TextSampleRate:
            Expect(r, GetSetDataType::Double);
            textReader.SetFileSampleRate(r.doubleValue);
            return;
        case DataMgrParam::WARPNullDCOffset:
            Expect(r, GetSetDataType::Bool);
            warpNullDCOffset = r.boolValue;
            return;
        default:
            UnknownParameter();
        }
    });
}

void CKLVDataMgr::GetParam(CKGetSetData* record)
{
    CKTraced("CKLVDataMgr::GetParam", [&] {
        if (!record)
            throw new CKError("Null pointer to input data.");
        CKGetSetData& r = *record;
        auto giveBool = [&r](bool v) {
            r.boolValue = v;
            r.dataType = GetSetDataType::Bool;
        };
        auto giveText = [&r](const std::string& v) {
            r.stringValue = v;
            r.dataType = GetSetDataType::String;
        };
        const bool separate = useSeparateIQFiles;
        switch (static_cast<DataMgrParam>(r.paramType)) {
        case DataMgrParam::InputFileType:
            r.intValue = static_cast<int>(GetInputFileType());
            r.dataType = GetSetDataType::Int;
            return;
        case DataMgrParam::UseSeparateIQFiles: giveBool(separate); return;
        case DataMgrParam::InputIFile: giveText(GetIFileName()); return;
        case DataMgrParam::InputQFile: giveText(GetQFileName()); return;
        case DataMgrParam::InputFile: giveText(GetInputFileName()); return;
        case DataMgrParam::FileInfo:
            if (!IsFileSelected()) {
                // The requester's typed get fails on the missing value.
                Warn("Please load an input file. Then try again.");
                return;
            }
            r.GiveOwned(GetFileInfo(GetIFileName(), GetQFileName(), GetInputFileName(), separate),
                        GetSetDataType::FileInfo);
            return;
        case DataMgrParam::FileMarkers: {
            if (!IsFileSelected())
                throw new CKError(kNoInput);
            r.GiveOwned(GetFileMarkers(GetIFileName(), GetQFileName(), GetInputFileName(), separate),
                        GetSetDataType::FileMarkers);
            return;
        }
        case DataMgrParam::BaseFileName: giveText(MakeBaseFileName()); return;
        case DataMgrParam::FileReadable: giveBool(IsFileReadable()); return;
        case DataMgrParam::KeepSettingOnNewFile: giveBool(keepSettingOnNewFile); return;
        case DataMgrParam::ProgramFolder: giveText(MakeProgramFolderName()); return;
        case DataMgrParam::WaveformFile: giveText(waveformFileName); return;
        case DataMgrParam::WaveformFileInfo:
            if (waveformFileName.empty())
                throw new CKError(kNoInput);
            r.GiveOwned(GetFileInfo("", "", waveformFileName, false), GetSetDataType::FileInfo);
            return;
        case DataMgrParam::UseFileTimeOrigin: giveBool(useFileTimeOrigin); return;
        case DataMgrParam::UserTimeOrigin:
            // A copy: the requester reads it in its own thread, while this
            // thread may change the origin.
            r.GiveOwned(cksignal::NewObject<CKDateTime>(userTimeOrigin), GetSetDataType::Pointer);
            return;
        case DataMgrParam::UseFileFreqOrigin: giveBool(useFileFreqOrigin); return;
        case DataMgrParam::UserFreqOrigin:
            r.doubleValue = userFreqOrigin;
            r.dataType = GetSetDataType::Double;
            return;
        case DataMgrParam::TextDataFormat:
            r.intValue = textReader.dataFormat;
            r.dataType = GetSetDataType::Int;
            return;
        case DataMgrParam::TextSampleRate:
            r.doubleValue = textReader.fileSampleRate;
            r.dataType = GetSetDataType::Double;
            return;
        case DataMgrParam::WARPNullDCOffset: giveBool(warpNullDCOffset); return;
        case DataMgrParam::TestReadFile:
            r.intValue = static_cast<int>(TestReadFile());
            r.dataType = GetSetDataType::Int;
            return;
        case DataMgrParam::QFileScaleFactor:
            r.doubleValue = GetQFileScaleFactor(GetIFileName(), GetQFileName(), GetInputFileName(), separate);
            r.dataType = GetSetDataType::Double;
            return;
        default:
            UnknownParameter();
        }
    });
}

// ---- settings ----

bool CKLVDataMgr::CheckFileExists(const std::string& name)
{
    if (name.empty())
        return false;
    struct stat st;
    if (::stat(name.c_str(), &st) == 0)
        return true;
    const int code = errno;
    std::string text = code ? GetSystemErrorText(code) : std::string("Could not locate input file.");
    Warn(text + "Input file name: " + name);
    return false;
}

std::string CKLVDataMgr::GetSystemErrorText(int code)
{
    char buffer[256];
    // The GNU form returns the text, which may or may not be in the buffer.
    const char* text = ::strerror_r(code, buffer, sizeof buffer);
    return std::string(text ? text : "Unknown error") + ".\n";
}

void CKLVDataMgr::SaveSettings()
{
    CKTraced("CKLVDataMgr::SaveSettings", [&] {
        CKAppState::SetValue(kKeyUseSeparateIQFiles, useSeparateIQFiles.load());
        CKAppState::SetValue(kKeyInputIFile, GetIFileName());
        CKAppState::SetValue(kKeyInputQFile, GetQFileName());
        CKAppState::SetValue(kKeyInputFile, GetInputFileName());
        CKAppState::SetValue(kKeyWaveformFile, waveformFileName);
        CKAppState::SetValue(kKeyUseFileTimeOrigin, useFileTimeOrigin);
        if (!useFileTimeOrigin)
            CKAppState::SetValue(kKeyUserTimeOrigin, userTimeOrigin.Format());
        CKAppState::SetValue(kKeyUseFileFreqOrigin, useFileFreqOrigin);
        if (!useFileFreqOrigin)
            CKAppState::SetValue(kKeyUserFreqOrigin, userFreqOrigin);
        CKAppState::SetValue(kKeyWARPNullDCOffset, warpNullDCOffset);
        CKAppState::SetValue(kKeyKeepSettingOnNewFile, keepSettingOnNewFile);
    });
}

void CKLVDataMgr::RecallSettings()
{
    CKTraced("CKLVDataMgr::RecallSettings", [&] {
        // Read first: a file that cannot be read fails here, before the input
        // is given up.
        bool keep = keepSettingOnNewFile;
        CKAppState::GetValue(kKeyKeepSettingOnNewFile, keep);
        // The names are cleared and set again one by one below; another
        // thread that asks in between (the main window's Save Settings)
        // must not take the recording for gone. What the recall leaves is
        // told once, at its end, however it ends; and only then do the
        // others hear of the input it set, which they would otherwise look
        // for while it was still hidden (the playback session, idle after a
        // Preset, would take it for none).
        {
            std::lock_guard<std::mutex> hold(namesLock);
            holdFileSelected = true;
            fileName.clear();
            iFileName.clear();
            qFileName.clear();
        }
        const plat::ScopeExit publish([this] { ReleaseFileSelected(); });
        keepSettingOnNewFile = keep;
        bool separate = useSeparateIQFiles;
        if (CKAppState::GetValue(kKeyUseSeparateIQFiles, separate))
            SetUseSeparateIQFiles(separate);

        // One warning at most: the first input file that cannot be found,
        // or that is there but is no regular file (a FIFO, a device, a
        // folder), which a read would wait on or read for good. Such an
        // input is not set, so nothing is broadcast and nothing is read.
        bool warned = false;
        auto exists = [&warned](const std::string& name) {
            // A kiq name may stand for its pair without being a file itself.
            bool found = PairExists(name);
            if (!found) {
                if (warned)
                    return false;
                found = CheckFileExists(name);
                warned = !found && !name.empty();
                if (!found)
                    return false;
            }
            const std::string refused = NoRecordingFileText(name);
            if (refused.empty())
                return true;
            if (!warned)
                Warn(kCannotLoadText + refused);
            warned = true;
            return false;
        };
        std::string single;
        const bool haveSingle = CKAppState::GetValue(kKeyInputFile, single);
        if (separate) {
            std::string iName, qName;
            CKAppState::GetValue(kKeyInputIFile, iName);
            CKAppState::GetValue(kKeyInputQFile, qName);
            const bool iFound = exists(iName);
            const bool qFound = iFound && exists(qName);
            if (iFound && qFound) {
                SetIFileName(iName.c_str());
                SetQFileName(qName.c_str(), true);
            }
            // The single name is not the input here: kept when it is there,
            // without a second broadcast.
            if (haveSingle && (IsFile(single) || PairExists(single)) && NoRecordingFileText(single).empty()) {
                StoreName(fileName, single.c_str());
                if (CKTxtIQInputFile::IsTextFile(single.c_str()))
                    textReader.SetFileName(single.c_str());
            }
        } else if (haveSingle && exists(single)) {
            SetFileName(single.c_str(), true);
        }

        std::string waveform;
        if (CKAppState::GetValue(kKeyWaveformFile, waveform))
            SetWaveformFileName(waveform.c_str());

        CKAppState::GetValue(kKeyUseFileTimeOrigin, useFileTimeOrigin);
        std::string originText;
        if (CKAppState::GetValue(kKeyUserTimeOrigin, originText)) {
            // A text that does not read as a date and time changes nothing.
            CKDateTime origin = userTimeOrigin;
            try {
                origin.Set(originText.c_str());
                userTimeOrigin = origin;
            } catch (CKError* e) {
                delete e;
            }
        }
        CKAppState::GetValue(kKeyUseFileFreqOrigin, useFileFreqOrigin);
        CKAppState::GetValue(kKeyUserFreqOrigin, userFreqOrigin);
        CKAppState::GetValue(kKeyWARPNullDCOffset, warpNullDCOffset);

        ReleaseFileSelected();
        ShowInputName();
        if (IsFileSelected() && TestReadFile() != KIQHeaderStatus::Complete)
            Warn(kHeaderLoadedText);
    });
}

void CKLVDataMgr::Preset()
{
    CKTraced("CKLVDataMgr::Preset", [&] {
        RecallSettings();
        {
            std::lock_guard<std::mutex> hold(namesLock);
            iFileName.clear();
            qFileName.clear();
            fileName.clear();
        }
        baseFileName.clear();
        UpdateFileSelected();
        ShowInputName();
    });
}
