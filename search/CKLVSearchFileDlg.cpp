/*
 * Reads a saved search result file and has the search result thread show it. OnReadButton lets
 * FindKind classify the file; carrier and pulse records then go through IntoWorkingFile into the
 * working file of their kind, while standard and waveform lists are read into memory and passed on
 * by HandOverList. The thread is told to show its window only after the data is in place. A
 * CKError raised on the way ends the read in OnReadButton's catch, with the dialog left open.
 */
#include "search/CKLVSearchFileDlg.h"

#include "framework/CKError.h"
#include "framework/CKUIThread.h"
#include "framework/CKWorkingFolder.h"
#include "platform/Prompter.h"
#include "recording/CKLVDataMgr.h"
#include "resources/LVDialogTemplates.h"
#include "resources/LVResourceIds.h"
#include "search/CKCarrierSearchResultFile.h"
#include "search/CKLVResultListDlg.h"
#include "search/CKPulseSearchResultFile.h"
#include "search/CKSearchResultType.h"
#include "search/CKSearchWorkingFiles.h"
#include "search/CKStandardSearchResultList.h"
#include "search/CKWaveformSearchResultList.h"

using namespace res;

namespace {

CKUIThread& Results()
{
    if (!gSearchResultThread)
        throw new CKError(CKThreadQueue::kNotServingText);
    return *gSearchResultThread;
}

// A refused message raises the same error as a missing thread, which stops the caller's sequence
// of posts; those already made are not taken back.
void Post(int32_t id, int type, intptr_t param2 = 0)
{
    if (!Results().PutMessage(id, type, param2))
        throw new CKError(CKThreadQueue::kNotServingText);
}

// The file's records become those of the working file of `kind`: a binary
// file copies itself there (a version-1 carrier file becomes version 2 on the
// way), a text file is imported into it. False (and nothing written) while a
// search holds that file.
template <class File>
bool IntoWorkingFile(int kind, const std::string& workingFile, const char* path, bool binary)
{
    // Lives until the function returns, so the claim covers the whole copy or import; a narrower
    // scope would end it while the file is still being written.
    CKSearchWorkingFiles::Use use(kind);
    if (!use.Granted())
        return false;
    File file;
    if (binary) {
        // The object's own file name plays opposite parts: here it is the source to copy from, for
        // text it is the working file to fill.
        file.SetFileName(path);
        file.WriteToBinaryFile(workingFile.c_str());
    } else {
        file.SetFileName(workingFile);
        file.ReadFromTextFile(path);
    }
    return true;
}

// A list of the kind read from the file replaces the results shown of it.
template <class List>
void HandOverList(int kind, const char* path)
{
    List list;
    // Read before anything is posted, so an error raised here leaves the results on show
    // untouched.
    list.ReadFromFile(path);
    Post(MsgSearchResultReset, kind);
    // The address of a local goes out, valid only until this function returns, so this has to stay
    // a set request and not become a posted message.
    Results().SetParam(static_cast<void*>(&list), SearchResultParamNewResults, kind);
    Post(MsgSearchResultShowWindow, kind, 1);
}

} // namespace

CKLVSearchFileDlg::CKLVSearchFileDlg() : CKLVModelessDlg(ReadSearchFileTemplate())
{
    Bind(IDC_SEARCH_FILE_BROWSE, plat::Notify::Clicked, [this] { OnBrowseButton(); });
    Bind(IDC_SEARCH_FILE_READ, plat::Notify::Clicked, [this] { OnReadButton(); });
}

CKLVSearchFileDlg::~CKLVSearchFileDlg() = default;

bool CKLVSearchFileDlg::OnInitDialog()
{
    SetItemText(IDC_SEARCH_FILE_PATH, "");
    return true;
}

void CKLVSearchFileDlg::OnShowWindow(bool show)
{
    if (show)
        CenterWindow();
}

void CKLVSearchFileDlg::OnBrowseButton()
{
    plat::FileDialogRequest request;
    request.save = false;
    request.filter = kFilter;
    request.filterIndex = 1;
    request.pathMustExist = true;
    request.fileMustExist = true;
    if (std::optional<std::string> path = plat::Prompter::Current().FileDialog(request))
        SetItemText(IDC_SEARCH_FILE_PATH, *path);
}

CKLVSearchFileDlg::FileKind CKLVSearchFileDlg::FindKind(const char* path)
{
    // The pulse test sits inside the carrier one, so a binary file must pass the carrier test
    // before it can be taken for a pulse file; one that passes both is PulseBinary.
    if (CKCarrierSearchResultFile::IsValidFile(path, true))
        return CKPulseSearchResultFile::IsValidFile(path, true) ? FileKind::PulseBinary : FileKind::CarrierBinary;
    if (CKCarrierSearchResultFile::IsValidFile(path, false))
        return FileKind::CarrierText;
    if (CKStandardSearchResultList::IsValidFile(path))
        return FileKind::Standard;
    if (CKWaveformSearchResultList::IsValidFile(path))
        return FileKind::Waveform;
    if (CKPulseSearchResultFile::IsValidFile(path, false))
        return FileKind::PulseText;
    throw new CKError(kNoKindText);
}

void CKLVSearchFileDlg::OnReadButton()
{
    try {
        const std::string path = GetItemText(IDC_SEARCH_FILE_PATH);
        const char* name = path.c_str();
        const FileKind kind = FindKind(name);
        // Stays true for standard and waveform files: they use no working file here, and their
        // failures arrive as a CKError.
        bool brought = true;
        switch (kind) {
        case FileKind::CarrierBinary:
        case FileKind::CarrierText:
            brought = IntoWorkingFile<CKCarrierSearchResultFile>(SearchResultCarrier,
                                                                 CKLVDataMgr::MakeCarrierSearchTempFileName(), name,
                                                                 kind == FileKind::CarrierBinary);
            if (brought) {
                // The carrier kind becomes the one shown, whatever was before.
                Post(MsgSearchResultReset, SearchResultCarrier);
                Post(MsgSearchResultShowResult, SearchResultCarrier);
                Post(MsgSearchResultShowWindow, SearchResultCarrier, 1);
            }
            break;
        case FileKind::PulseBinary:
        case FileKind::PulseText:
            brought = IntoWorkingFile<CKPulseSearchResultFile>(
                SearchResultPulse, CKPulseSearchResultFile::MakeDefaultFileName(CKWorkingFolder::Get()), name,
                kind == FileKind::PulseBinary);
            if (brought) {
                Post(MsgSearchResultShowResult, SearchResultPulse);
                Post(MsgSearchResultShowWindow, SearchResultPulse, 1);
            }
            break;
        case FileKind::Standard: HandOverList<CKStandardSearchResultList>(SearchResultStandard, name); break;
        case FileKind::Waveform: HandOverList<CKWaveformSearchResultList>(SearchResultWaveform, name); break;
        }
        if (!brought) {
            // The dialog stays open, so the same path can be read again once the search has let go
            // of the file.
            WarningBox(CKLVResultListDlg::kBusyText, kCaption);
            return;
        }
        HideDialog();
    } catch (CKError* e) {
        e->AddFunctionName("CKLVSearchFileDlg::OnReadButton");
        e->ReportAndDelete();
    }
}
