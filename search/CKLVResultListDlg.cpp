#include "search/CKLVResultListDlg.h"

#include "framework/CKSaveFileDialog.h"
#include "framework/CKUIThread.h"
#include "framework/CKUnitFormat.h"
#include "framework/CKUserMessage.h"
#include "platform/Arrange.h"
#include "platform/FrameWindow.h"
#include "platform/Prompter.h"
#include "playback/CKLVViewSpgmMgrWndw.h"
#include "recording/CKLVDataMgr.h"
#include "recording/CKLVDataMgrThread.h"
#include "resources/LVDialogTemplates.h"
#include "resources/LVResourceIds.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <optional>

using namespace res;

namespace {

// round() of the desktop's arithmetic: half away from zero.
int RoundHalfAway(double value)
{
    return static_cast<int>(std::lround(value));
}

CKUIThread& ViewSpgm()
{
    // Checked at each use, so a caller gets an error it can report instead of a null dereference.
    if (!gViewSpgmMgrThread)
        throw new CKError(CKThreadQueue::kNotServingText);
    return *gViewSpgmMgrThread;
}

} // namespace

CKLVResultListDlg::CKLVResultListDlg(const char* className, int tabStop)
    : plat::Dialog(SearchResultsTemplate()), className_(className), tabStop_(tabStop)
{
    Bind(IDC_RESULT_LIST, plat::Notify::SelChanged, [this] { OnResultListSelection(); });
}

CKLVResultListDlg::~CKLVResultListDlg() = default;

// ---- paging arithmetic ----

std::optional<int> CKLVResultListDlg::ScrollPosition(int first, int count, int page, int minimum, int maximum)
{
    // Leaving here also keeps the divisor below above zero. For first 50, count 120 and page 20
    // the share is 0.5, and 1 + round(499.5) gives position 501.
    if (count <= page)
        return std::nullopt;
    const double share = static_cast<double>(first) / (count - page);
    const int position = minimum + RoundHalfAway(share * (maximum - minimum));
    return std::min(maximum, std::max(minimum, position));
}

int CKLVResultListDlg::ScrollTarget(plat::ScrollCode code, int thumb, int first, int count, int page, int minimum,
                                    int maximum)
{
    // Zero or negative when all results fit; the targets below are raw requests that OnVScroll
    // clamps.
    const int last = count - page;
    switch (code) {
    case plat::ScrollCode::LineUp: return first > 0 ? first - 1 : first;
    case plat::ScrollCode::LineDown: return first != last ? first + 1 : first;
    case plat::ScrollCode::PageUp: return first - page;
    case plat::ScrollCode::PageDown: return first + page;
    case plat::ScrollCode::ThumbTrack:
        // An empty range would divide by zero below.
        if (maximum == minimum)
            return first;
        // The inverse of ScrollPosition: thumb 501 in 1..1000 with last 100 gives round(50.05),
        // result 50. When last exceeds 999, one thumb step skips results, and only the line steps
        // reach each of them.
        return RoundHalfAway(static_cast<double>(thumb - minimum) / (maximum - minimum) * last);
    case plat::ScrollCode::Top: return 0;
    case plat::ScrollCode::Bottom: return last;
    default: return first;
    }
}

int CKLVResultListDlg::FirstVisibleForPage(int first, int count, int page)
{
    // With 30 results and 10 lines, first 25 gives 30 < 34 and moves back to 20. Five results
    // would give -5, which max raises to 0.
    if (count < first + page - 1)
        return std::max(0, count - page);
    return first;
}

// ---- set-up and window behaviour ----

bool CKLVResultListDlg::OnInitDialog()
{
    SetTabStops(IDC_RESULT_LIST, {tabStop_});
    // The first line of the list is the header.
    pageLines = std::max(1, GetListBoxLines(IDC_RESULT_LIST) - 1);
    SetRange(IDC_RESULT_SCROLL, kScrollMinimum, kScrollMaximum);
    SetPos(IDC_RESULT_SCROLL, kScrollMinimum);
    // Stays disabled until SetScrollPosition finds more results than fit on a page.
    EnableItem(IDC_RESULT_SCROLL, false);
    CheckRadioButton(IDC_RESULT_INCREASING, IDC_RESULT_DECREASING, IDC_RESULT_INCREASING);
    return true;
}

void CKLVResultListDlg::OnShowWindow(bool show)
{
    // A call for hiding must not use up the flag; after the first real showing the window is no
    // longer centred.
    if (show && firstShow) {
        firstShow = false;
        CenterWindow();
    }
}

void CKLVResultListDlg::OnCancel()
{
    // The window is hidden, not destroyed, so the page, the selection and the sort choices are
    // still there at the next showing.
    ShowWindow(false);
}

void CKLVResultListDlg::OnClose()
{
    ShowWindow(false);
}

plat::Rect CKLVResultListDlg::AdjustPlacement(const plat::Rect& proposed)
{
    // The parent is the main window: its central area is the plot area.
    if (const auto* frame = dynamic_cast<const plat::FrameWindow*>(GetParent()))
        return plat::ClampToArea(proposed, frame->GetCentralRect());
    return proposed;
}

// ---- the page ----

void CKLVResultListDlg::SetScrollPosition()
{
    // Reads firstVisible and numResults, so both must be up to date before the call.
    const std::optional<int> position = ScrollPosition(firstVisible, numResults, pageLines);
    EnableItem(IDC_RESULT_SCROLL, position.has_value());
    if (position)
        SetPos(IDC_RESULT_SCROLL, *position);
}

void CKLVResultListDlg::OnVScroll(int id, plat::ScrollCode code, int position)
{
    if (id != IDC_RESULT_SCROLL)
        return;
    Reported("OnVScroll", [&] {
        const int wanted = ScrollTarget(code, position, firstVisible, numResults, pageLines);
        if (wanted == firstVisible)
            return;
        // Page steps can overshoot: with 30 results, 10 lines and first 15, PageDown asks for 25
        // and gets 20.
        firstVisible = std::clamp(wanted, 0, std::max(0, numResults - pageLines));
        SetScrollPosition();
        MakeListBox();
        // Refilling the list loses the highlight, so it is set again if the selected result is on
        // the new page. A selected of -1 fails the first comparison, as firstVisible is at least 0
        // here.
        if (selected >= firstVisible && selected < firstVisible + pageLines)
            SetCurSel(IDC_RESULT_LIST, selected - firstVisible + 1);
    });
}

void CKLVResultListDlg::ShowCount(int count)
{
    SetItemText(IDC_RESULT_COUNT, std::to_string(count));
}

void CKLVResultListDlg::ShowSingleLine(const char* text)
{
    ResetContent(IDC_RESULT_LIST);
    AddString(IDC_RESULT_LIST, text);
}

void CKLVResultListDlg::ShowLines(const std::string& header, const std::vector<std::string>& lines)
{
    ResetContent(IDC_RESULT_LIST);
    AddString(IDC_RESULT_LIST, header);
    for (const std::string& line : lines)
        AddString(IDC_RESULT_LIST, line);
}

std::string CKLVResultListDlg::Line(std::string text)
{
    // Lines are built in 256-character buffers.
    if (text.size() > 255)
        text.resize(255);
    return text;
}

// ---- selection ----

void CKLVResultListDlg::OnResultListSelection()
{
    const int line = GetCurSel(IDC_RESULT_LIST);
    // The header line, and no selection, do nothing.
    if (line <= 0)
        return;
    Reported("OnResultListSelection", [&] {
        selected = line + firstVisible - 1;
        OnResultSelected();
        // An error here leaves the lambda, so the page then does not shift although selected has
        // already changed.
        ViewResult(selected);
        // The selection stays in view, with a line of the results around it
        // where there is one.
        if (selected == firstVisible && firstVisible > 0) {
            --firstVisible;
            MakeListBox();
            SetScrollPosition();
            SetCurSel(IDC_RESULT_LIST, 2);
        } else if (selected == firstVisible + pageLines - 1 && firstVisible + pageLines < numResults) {
            ++firstVisible;
            MakeListBox();
            SetScrollPosition();
            SetCurSel(IDC_RESULT_LIST, pageLines - 1);
        }
    });
}

void CKLVResultListDlg::ViewSpgmSet(int paramId, int index, bool value)
{
    // The value comes first in this SetParam call but last in the double one. Callers must pass a
    // real bool or double, since an int is ambiguous between the two overloads.
    ViewSpgm().SetParam(value, paramId, index);
}

void CKLVResultListDlg::ViewSpgmSet(int paramId, int index, double value)
{
    ViewSpgm().SetParam(paramId, index, value);
}

void CKLVResultListDlg::ShowViewSpgm()
{
    // The message is only queued, so a refusal by the queue is the one failure noticed here.
    if (!ViewSpgm().PutMessage(MsgPlotShowPlot, 0, 1))
        throw new CKError(CKThreadQueue::kNotServingText);
}

// ---- sorting and saving ----

void CKLVResultListDlg::FillParameters(const std::vector<const char*>& items)
{
    // GetSortKey returns an item's position, so the order of the items defines the sort keys.
    ResetContent(IDC_RESULT_PARAMETER);
    for (const char* item : items)
        AddString(IDC_RESULT_PARAMETER, item);
    SetCurSel(IDC_RESULT_PARAMETER, 0);
}

int CKLVResultListDlg::GetSortKey(int itemCount) const
{
    const int key = GetCurSel(IDC_RESULT_PARAMETER);
    // No selection, or a position beyond itemCount, falls back to the first key.
    return key >= 0 && key < itemCount ? key : 0;
}

bool CKLVResultListDlg::IsAscending() const
{
    return GetCheck(IDC_RESULT_INCREASING) == 1;
}

std::optional<std::string> CKLVResultListDlg::ChooseSaveName(const std::string& proposed, const std::string& filter,
                                                             const std::vector<std::string>& extensions)
{
    plat::FileDialogRequest request;
    request.defaultName = proposed;
    request.filter = filter;
    request.filterIndex = 1;
    request.pathMustExist = true;
    return ChooseSaveFile(request, [&](const plat::FileChoice& choice) {
        // Any of the extensions is accepted, even one that does not belong to the filter in use.
        for (const std::string& ext : extensions)
            if (NameEndsWith(choice.path, ext.c_str()))
                return choice.path;
        // A name the results could not be told apart by: the filter says
        // which form was meant.
        const int filterIndex = std::clamp(choice.filterIndex, 1, static_cast<int>(extensions.size()));
        // Filter indexes count from 1, so filter 2 takes extensions[1]: the extensions must be in
        // the filter's order. There must be at least one, as clamp needs an upper bound of 1 or
        // more.
        return choice.path + extensions[static_cast<std::size_t>(filterIndex - 1)];
    });
}

bool CKLVResultListDlg::NameEndsWith(const std::string& name, const char* ext)
{
    const std::string_view end(ext);
    // Without this, the subtraction below would step before the start of a short name.
    if (name.size() < end.size())
        return false;
    return std::equal(end.begin(), end.end(), name.end() - static_cast<std::ptrdiff_t>(end.size()),
                      [](char e, char n) {
                          // tolower is undefined for negative values, which plain char can hold
                          // for non-ASCII letters.
                          return std::tolower(static_cast<unsigned char>(e)) ==
                                 std::tolower(static_cast<unsigned char>(n));
                      });
}

std::string CKLVResultListDlg::UnknownExtensionText(const char* kind, const char* text, const char* binary,
                                                    const std::string& name)
{
    std::string out = std::string(kind) + " search results are saved only to a \"" + text + "\"";
    if (binary)
        out += std::string(" or \"") + binary + "\"";
    return out + " file:\n \"" + name + "\".";
}

std::string CKLVResultListDlg::InputBaseName()
{
    if (!gDataMgrThread)
        throw new CKError(CKThreadQueue::kNotServingText);
    std::string name;
    gDataMgrThread->GetParam(name, static_cast<int>(DataMgrParam::BaseFileName));
    return name;
}

bool CKLVResultListDlg::InOpenRecording(double seconds)
{
    const std::optional<double> end = CKLVDataMgrThread::OpenRecordingEnd();
    if (!end)
        return true;
    const double last = *end;
    // Both ends count as inside. A time that is not a number fails the comparisons and gets the
    // message.
    if (seconds >= 0.0 && seconds <= last)
        return true;
    // The times as the result lines show them.
    const std::string text = "This result starts at " + FormatTimeWithResolution(seconds, 1e-6) +
                             ", outside the recording that is open, which spans " +
                             FormatTimeWithResolution(0.0, 1e-6) + " to " + FormatTimeWithResolution(last, 1e-6) +
                             ".\nIt belongs to another recording.";
    CKUserMessage(text.c_str()).Show();
    return false;
}

void CKLVResultListDlg::ShowNoneListed()
{
    firstVisible = 0;
    // Marks that nothing is selected, so that a later scroll highlights no line.
    selected = -1;
    numResults = 0;
    progressCount = 0;
    ShowCount(0);
    ShowSingleLine(kNoneFound);
    // Comes after the counts are zeroed: no results fit on any page, so the bar is disabled.
    SetScrollPosition();
}

void CKLVResultListDlg::TellBusy()
{
    plat::MessageBoxRequest box;
    box.text = kBusyText;
    box.caption = GetWindowText();
    box.buttons = plat::Buttons::Ok;
    box.icon = plat::Icon::Warning;
    plat::Prompter::Current().MessageBox(box);
}

void CKLVResultListDlg::AddTrail(CKError* e, const char* method) const
{
    // The joined string lasts only until this call returns.
    e->AddFunctionName((std::string(className_) + "::" + method).c_str());
}
