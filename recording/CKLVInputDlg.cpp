/*
 * Four name members carry the user's choice, and the edits only mirror them. A browse handler
 * stores the picked name, checks the radio option it belongs to and has SetFileParameters fill the
 * read-outs. SelectOption goes the other way and reloads the names from the data manager, both
 * when an option is clicked and when the dialog is shown. ApplyChoice looks at the checked option,
 * packs the matching names into one CKInputChoice and passes it to the data manager's thread,
 * whose answer decides whether the dialog hides or stays.
 */
#include "recording/CKLVInputDlg.h"

#include "framework/CKError.h"
#include "framework/CKFileUtils.h"
#include "framework/CKUIThread.h"
#include "framework/CKUnitFormat.h"
#include "framework/CKUserMessage.h"
#include "platform/Prompter.h"
#include "recording/CKAgilentBinFile.h"
#include "recording/CKFileInfo.h"
#include "recording/CKKIQFile.h"
#include "recording/CKLVDataMgr.h"
#include "recording/CKLVDataMgrThread.h"
#include "recording/CKLVTextFileDlg.h"
#include "recording/CKReported.h"
#include "recording/CKTIQFile.h"
#include "recording/CKTxtIQInputFile.h"
#include "recording/CKWARPFile.h"
#include "resources/LVDialogTemplates.h"
#include "resources/LVResourceIds.h"

#include <filesystem>

namespace {

using namespace res;

constexpr const char* kNoFileSelected =
    "No input file selected.\nPlease select a file or use the \"Cancel\" button.";

int Param(DataMgrParam id)
{
    return static_cast<int>(id);
}

// The text starts empty, and callers take an empty result as "no file": SetFileParameters returns
// at once on it and ApplyChoice refuses it.
std::string GetText(DataMgrParam id)
{
    std::string text;
    CKLVDataMgrThread::Receiver().GetParam(text, Param(id));
    return text;
}

bool GetBool(DataMgrParam id)
{
    bool value = false;
    CKLVDataMgrThread::Receiver().GetParam(value, Param(id), 0);
    return value;
}

// Either half of a WARP recording counts, so the WARP option is found whether the header or the
// data file was named.
bool IsWARPName(const std::string& name)
{
    return CKWARPFile::IsHeaderFile(name.c_str()) || CKWARPFile::IsDataFile(name.c_str());
}

} // namespace

CKLVInputDlg::CKLVInputDlg() : CKLVModelessDlg(InputDlgTemplate())
{
    Bind(IDC_INPUT_APPLY, plat::Notify::Clicked, [this] { OnApplyButton(); });
    Bind(IDC_INPUT_CANCEL, plat::Notify::Clicked, [this] { HideDialog(); });
    // The option is captured by value: the loop variable is gone by the time a click arrives.
    for (int option : {IDC_INPUT_SEPARATE_FILES, IDC_INPUT_SAME_FOLDER, IDC_INPUT_WARP_FILES})
        Bind(option, plat::Notify::Clicked, [this, option] { SelectOption(option); });
    Bind(IDC_INPUT_BROWSE_FILE, plat::Notify::Clicked, [this] { OnBrowseFile(); });
    Bind(IDC_INPUT_BROWSE_I_FILE, plat::Notify::Clicked, [this] { OnBrowseIFile(); });
    Bind(IDC_INPUT_BROWSE_Q_FILE, plat::Notify::Clicked, [this] { OnBrowseQFile(); });
    Bind(IDC_INPUT_BROWSE_WARP_FILE, plat::Notify::Clicked, [this] { OnBrowseWARPFile(); });
    Bind(IDC_INPUT_BROWSE_Q_FOLDER, plat::Notify::Clicked, [this] { OnBrowseQFolder(); });
}

CKLVInputDlg::~CKLVInputDlg() = default;

// ---- showing ----

void CKLVInputDlg::OnShowWindow(bool show)
{
    // Hiding needs no work here, since the names are members and outlive the showing.
    if (!show)
        return;
    CenterWindow();
    CKReported("CKLVInputDlg::OnShowWindow", [&] {
        // Both check boxes are loaded afresh at each showing, so ticks changed before a Cancel are
        // dropped.
        SetCheck(IDC_INPUT_KEEP_SETTINGS, GetBool(DataMgrParam::KeepSettingOnNewFile) ? 1 : 0);
        SetCheck(IDC_INPUT_WARP_DC_OFFSET, GetBool(DataMgrParam::WARPNullDCOffset) ? 1 : 0);
        // The WARP test comes before the separate-files flag. A WARP name in InputFile thus
        // selects the WARP option even when UseSeparateIQFiles is true; with neither, the
        // single-file option is taken.
        int option = IDC_INPUT_SAME_FOLDER;
        if (IsWARPName(GetText(DataMgrParam::InputFile)))
            option = IDC_INPUT_WARP_FILES;
        else if (GetBool(DataMgrParam::UseSeparateIQFiles))
            option = IDC_INPUT_SEPARATE_FILES;
        // Goes through SelectOption rather than just checking the button, because that also loads
        // the names and read-outs of the recording in use.
        SelectOption(option);
    });
}

void CKLVInputDlg::ClearFields(bool keepIQ)
{
    for (int id : {IDC_INPUT_FILE_NAME, IDC_INPUT_WARP_FILE_NAME, IDC_INPUT_SAMPLE_RATE, IDC_INPUT_TOTAL_TIME,
                   IDC_INPUT_NUM_POINTS, IDC_INPUT_TIME_ORIGIN, IDC_INPUT_SAMPLE_RATE_UNITS,
                   IDC_INPUT_TOTAL_TIME_UNITS})
        SetItemText(id, "");
    if (!keepIQ) {
        SetItemText(IDC_INPUT_I_FILE_NAME, "");
        SetItemText(IDC_INPUT_Q_FILE_NAME, "");
    }
}

void CKLVInputDlg::SelectOption(int optionId)
{
    CKReported("CKLVInputDlg::SelectOption", [&] {
        // The first two arguments bound the radio group, so the ids of the three options must stay
        // together, with the separate and WARP options at its ends.
        CheckRadioButton(IDC_INPUT_SEPARATE_FILES, IDC_INPUT_WARP_FILES, optionId);
        ClearFields(optionId == IDC_INPUT_SEPARATE_FILES);
        if (optionId == IDC_INPUT_SEPARATE_FILES) {
            iFileName = GetText(DataMgrParam::InputIFile);
            qFileName = GetText(DataMgrParam::InputQFile);
            SetItemText(IDC_INPUT_I_FILE_NAME, iFileName);
            SetItemText(IDC_INPUT_Q_FILE_NAME, qFileName);
        } else if (optionId == IDC_INPUT_SAME_FOLDER) {
            fileName = GetText(DataMgrParam::InputFile);
            SetItemText(IDC_INPUT_FILE_NAME, fileName);
            SetFileParameters(fileName);
        } else if (optionId == IDC_INPUT_WARP_FILES) {
            // InputFile serves both the single-file and the WARP option, so the name is taken over
            // here only if it is a WARP name.
            const std::string name = GetText(DataMgrParam::InputFile);
            if (IsWARPName(name)) {
                warpFileName = name;
                SetItemText(IDC_INPUT_WARP_FILE_NAME, warpFileName);
                SetFileParameters(warpFileName);
            }
        }
    });
}

// Picks the reader by name and takes the first test that matches, so the order of the tests
// decides for a name that more than one would accept. A new format has to be placed with that in
// mind. Every branch that reads a header fills the same CKFileInfo, which the lines at the end
// format.
void CKLVInputDlg::SetFileParameters(const std::string& name)
{
    if (name.empty())
        return;
    CKReported("CKLVInputDlg::SetFileParameters", [&] {
        // Zeros go in before the header is read. If a reader throws or the extension is unknown,
        // these stay, and not the numbers of the file chosen before.
        SetSampleRateText(0.0, this);
        SetTimeText(0.0, this);
        SetItemText(IDC_INPUT_NUM_POINTS, "0");
        const char* n = name.c_str();
        CKFileInfo info;
        if (CKAgilentBinFile::IsHeaderFile(n) || CKAgilentBinFile::IsDataFile(n)) {
            CKAgilentBinFile reader;
            reader.SetFileName(n);
            reader.GetFileInfo(&info);
        } else if (CKTIQFile::IsTIQFile(n)) {
            CKTIQFile::GetFileInfo(&info, n);
        } else if (CKKIQFile::IsKIQFile(n)) {
            // A name that stands for its pair without being a file itself
            // (as given on the command line): its I file, as the data manager
            // reads it.
            std::string chosen = name;
            // CreateIFileName writes into chosen while reading n. That works because n points into
            // name and not into chosen.
            if (!std::filesystem::exists(chosen))
                CKKIQFile::CreateIFileName(chosen, n);
            CKKIQFile::GetFileInfo(chosen.c_str(), &info);
        } else if (CKTxtIQInputFile::IsTextFile(n)) {
            // A text file is scanned only on Apply, by the data manager.
            for (int id : {IDC_INPUT_SAMPLE_RATE, IDC_INPUT_TOTAL_TIME, IDC_INPUT_NUM_POINTS, IDC_INPUT_TIME_ORIGIN})
                SetItemText(id, "Deferred");
            // Returns past the formatting below, which would replace "Deferred" with the zeros of
            // an info that was not filled.
            return;
        } else if (IsWARPName(name)) {
            CKWARPFile reader;
            reader.SetFileName(n);
            reader.GetFileInfo(&info);
        } else {
            // The name stays in its edit and member after this warning; just the read-outs remain
            // at zero.
            WarningBox("The extension of the specified file does not match a supported file format.", kCaption);
            return;
        }
        SetSampleRateText(info.sampleRate, this);
        // Total time is points divided by rate: 1,000,000 points at 500,000 per second give 2
        // seconds. A rate of zero shows a time of zero instead of dividing by it.
        SetTimeText(info.sampleRate > 0.0 ? static_cast<double>(info.numPoints) / info.sampleRate : 0.0, this);
        std::string points = std::to_string(info.numPoints);
        InsertThousandsSeparators(points);
        SetItemText(IDC_INPUT_NUM_POINTS, points);
        // A zero origin is shown by its time part alone, any other by the format of the whole
        // origin.
        SetItemText(IDC_INPUT_TIME_ORIGIN,
                    info.timeOrigin.IsZero() ? info.timeOrigin.time.Format(6) : info.timeOrigin.Format());
    });
}

// ---- browsing ----

std::optional<std::string> CKLVInputDlg::Browse(const char* filter, const std::string& current,
                                                const char* proposed, bool fileMustExist)
{
    // Fills one open request for all the browse buttons. The folder must exist in every case,
    // while fileMustExist is left to the caller, since OnBrowseQFolder passes a placeholder name
    // that is no file.
    plat::FileDialogRequest request;
    request.save = false;
    request.filter = filter;
    request.filterIndex = 1;
    request.pathMustExist = true;
    request.fileMustExist = fileMustExist;
    if (proposed)
        request.defaultName = proposed;
    std::string folder;
    // Without a current name, or when no path can be taken from it, initialFolder stays unset and
    // the prompter picks where to start.
    if (!current.empty() && CKFileUtils::GetPath(current.c_str(), folder))
        request.initialFolder = folder;
    return plat::Prompter::Current().FileDialog(request);
}

void CKLVInputDlg::OnBrowseFile()
{
    CKReported("CKLVInputDlg::OnBrowseFile", [&] {
        std::optional<std::string> chosen = Browse(kSingleFileFilter, fileName, nullptr, true);
        // A cancelled browse returns before anything is cleared, so the fields and the checked
        // option stay as they were.
        if (!chosen)
            return;
        ClearFields(false);
        // The button is checked directly and not through SelectOption, which would reload the name
        // from the data manager and show that in place of the file just chosen. The other browse
        // handlers do the same.
        CheckRadioButton(IDC_INPUT_SEPARATE_FILES, IDC_INPUT_WARP_FILES, IDC_INPUT_SAME_FOLDER);
        fileName = *chosen;
        SetItemText(IDC_INPUT_FILE_NAME, fileName);
        SetFileParameters(fileName);
    });
}

void CKLVInputDlg::OnBrowseIFile()
{
    CKReported("CKLVInputDlg::OnBrowseIFile", [&] {
        std::optional<std::string> chosen = Browse(kKIQFilter, iFileName, nullptr, true);
        if (!chosen)
            return;
        // Keeps the Q edit, so the two files can be picked in either order.
        ClearFields(true);
        CheckRadioButton(IDC_INPUT_SEPARATE_FILES, IDC_INPUT_WARP_FILES, IDC_INPUT_SEPARATE_FILES);
        iFileName = *chosen;
        SetItemText(IDC_INPUT_I_FILE_NAME, iFileName);
        // The read-outs describe this one file. Browsing for the Q file afterwards replaces them
        // with that file's values.
        SetFileParameters(iFileName);
    });
}

void CKLVInputDlg::OnBrowseQFile()
{
    CKReported("CKLVInputDlg::OnBrowseQFile", [&] {
        std::optional<std::string> chosen = Browse(kKIQFilter, qFileName, nullptr, true);
        if (!chosen)
            return;
        ClearFields(true);
        CheckRadioButton(IDC_INPUT_SEPARATE_FILES, IDC_INPUT_WARP_FILES, IDC_INPUT_SEPARATE_FILES);
        qFileName = *chosen;
        SetItemText(IDC_INPUT_Q_FILE_NAME, qFileName);
        SetFileParameters(qFileName);
    });
}

void CKLVInputDlg::OnBrowseWARPFile()
{
    CKReported("CKLVInputDlg::OnBrowseWARPFile", [&] {
        std::optional<std::string> chosen = Browse(kWARPFilter, warpFileName, nullptr, true);
        if (!chosen)
            return;
        ClearFields(false);
        CheckRadioButton(IDC_INPUT_SEPARATE_FILES, IDC_INPUT_WARP_FILES, IDC_INPUT_WARP_FILES);
        warpFileName = *chosen;
        SetItemText(IDC_INPUT_WARP_FILE_NAME, warpFileName);
        SetFileParameters(warpFileName);
    });
}

void CKLVInputDlg::OnBrowseQFolder()
{
    CKReported("CKLVInputDlg::OnBrowseQFolder", [&] {
        if (iFileName.empty()) {
            CKUserMessage("Please browse for the I file before selecting the Q folder.").Show();
            return;
        }
        // Only the folder counts: the proposed name need not exist.
        std::optional<std::string> chosen = Browse(kKIQFilter, qFileName, kQFolderName, false);
        if (!chosen)
            return;
        std::string folder;
        // Without a path the folder is emptied, which leaves qFileName as a bare file name.
        if (!CKFileUtils::GetPath(chosen->c_str(), folder))
            folder.clear();
        std::string iName, qName;
        CKFileUtils::GetNameWithExtension(iFileName.c_str(), iName);
        CKKIQFile::CreateQFileName(qName, iName.c_str());
        ClearFields(true);
        CheckRadioButton(IDC_INPUT_SEPARATE_FILES, IDC_INPUT_WARP_FILES, IDC_INPUT_SEPARATE_FILES);
        // The join adds no separator, so the folder from GetPath has to end with its own.
        qFileName = folder + qName;
        SetItemText(IDC_INPUT_Q_FILE_NAME, qFileName);
    });
}

// ---- Apply ----

bool CKLVInputDlg::AskTextFormat(CKInputChoice& choice)
{
    // The dialog lives on this stack frame while other threads may fetch its address through
    // GetTextFileDlg. The pointer is therefore set just before DoModal and cleared on both ways
    // out, before the object is destroyed.
    CKLVTextFileDlg dlg;
    CKLVDataMgrThread::Receiver().GetParam(dlg.sampleRate, Param(DataMgrParam::TextSampleRate), 0);
    CKLVDataMgrThread::Receiver().GetParam(dlg.dataFormat, Param(DataMgrParam::TextDataFormat), 0);
    textFileDlg = &dlg;
    int result;
    // Catches everything just to clear the pointer, then rethrows so that the error still reaches
    // the wrapper in OnApplyButton.
    try {
        result = dlg.DoModal(this);
    } catch (...) {
        textFileDlg = nullptr;
        throw;
    }
    textFileDlg = nullptr;
    if (result <= 0)
        return false;
    // The choice is touched only after Apply. For the layouts with a time column the rate handed
    // over is 1.0, which the text dialog sets itself.
    choice.textFormat = dlg.dataFormat;
    choice.textSampleRate = dlg.sampleRate;
    return true;
}

// Each early return leaves the dialog open and nothing sent, so the user can correct the input.
// HideDialog is reached only once the data manager has accepted the choice.
void CKLVInputDlg::ApplyChoice()
{
    CKUIThread& data = CKLVDataMgrThread::Receiver();
    // One request opens the choice, and only then do the keep flag, a text
    // file's layout and rate and a WARP file's DC switch change: the data
    // manager tries the input before it gives up the one in use, and serves
    // reads of that one meanwhile.
    CKInputChoice choice;
    choice.keepSettings = GetCheck(IDC_INPUT_KEEP_SETTINGS) == 1;
    if (GetCheck(IDC_INPUT_SEPARATE_FILES) == 1) {
        if (iFileName.empty()) {
            WarningBox("No I input file selected.\nPlease select a file or use the \"Cancel\" button.", kCaption);
            return;
        }
        if (qFileName.empty()) {
            WarningBox("No Q input file selected.\nPlease select a file or use the \"Cancel\" button.", kCaption);
            return;
        }
        choice.separate = true;
        choice.iName = iFileName;
        choice.qName = qFileName;
    } else if (GetCheck(IDC_INPUT_SAME_FOLDER) == 1) {
        if (fileName.empty()) {
            WarningBox(kNoFileSelected, kCaption);
            return;
        }
        const char* n = fileName.c_str();
        // An Agilent header name that also passes as a text file is treated as Agilent, in step
        // with SetFileParameters, which tests for Agilent first. Closing the format dialog
        // abandons this Apply.
        if (CKTxtIQInputFile::IsTextFile(n) && !CKAgilentBinFile::IsHeaderFile(n) && !AskTextFormat(choice))
            return;
        choice.name = fileName;
    } else if (GetCheck(IDC_INPUT_WARP_FILES) == 1) {
        if (warpFileName.empty()) {
            WarningBox(kNoFileSelected, kCaption);
            return;
        }
        choice.name = warpFileName;
        // Set for the WARP option alone; in the other branches the field keeps its default,
        // whatever the check box shows.
        choice.warpNullDCOffset = GetCheck(IDC_INPUT_WARP_DC_OFFSET) == 1;
    } else {
        return;
    }
    try {
        // Passes the address of a local, so the data manager must be finished with the choice when
        // this call returns. The catch below depends on the same thing: a refusal has to come out
        // of this very call.
        data.SetParam(static_cast<void*>(&choice), Param(DataMgrParam::OpenInputChoice), 0);
    } catch (CKError* e) {
        // Refused, and the recording in use stays open: one box says why,
        // and the dialog stays for another choice.
        const std::string why = e->GetMessage() ? e->GetMessage() : "";
        // The message is copied into why before the error that owns it is deleted; a null message
        // becomes an empty string.
        delete e;
        WarningBox(why, kCaption);
        return;
    }
    // The trial read runs on the data manager thread, never beside a request
    // it serves.
    int status = 0;
    // A nonzero status is only a warning about header values. The recording is already open by
    // now, so the dialog hides either way.
    data.GetParam(status, Param(DataMgrParam::TestReadFile), 0);
    if (status != 0)
        WarningBox(CKLVDataMgr::kHeaderDefaultsText, kCaption);
    HideDialog();
}

void CKLVInputDlg::OnApplyButton()
{
    // An error that ApplyChoice does not handle itself, such as one from the trial read, leaves it
    // before HideDialog, so the dialog stays up.
    CKReported("CKLVInputDlg::OnApplyButton", [&] { ApplyChoice(); });
}
