// The playback control sheet and its Magnitude Scale Settings page.

#include "playback/CKLVPlaybackPages.h"

#include "framework/CKError.h"
#include "framework/CKMainWndwLink.h"
#include "framework/CKNumberText.h"
#include "framework/CKSessionStatus.h"
#include "playback/CKLVPlaybackPageText.h"
#include "playback/CKLVPlaybackRequests.h"
#include "resources/LVPlaybackDlgTemplates.h"

#include <cmath>

using namespace res;
namespace req = CKLVPlaybackRequests;

// ---- Magnitude Scale Settings ----

CKLVPlaybackScaleDlg::CKLVPlaybackScaleDlg() : PropertyPage(PlaybackScaleTemplate()) {}

// The texts go in before the handlers are bound, so no handler of this page runs on them. They
// stand until RefreshSettings writes the session's values over them.
bool CKLVPlaybackScaleDlg::OnInitDialog()
{
    for (int id : {IDC_PBS_TD_MIN, IDC_PBS_FD_MIN, IDC_PBS_SPGM_MIN})
        SetItemText(id, "-90.0");
    for (int id : {IDC_PBS_TD_MAX, IDC_PBS_FD_MAX, IDC_PBS_SPGM_MAX})
        SetItemText(id, "10.0");
    SetCheck(IDC_PBS_APPLY_TO_SPGM, 1);
    // Called by hand here, since no Clicked handler is bound yet to bring the spectrogram edits in
    // line with the tick set above.
    FollowFrequencyDomain();
    Bind(IDC_PBS_APPLY_TO_SPGM, plat::Notify::Clicked, [this] { FollowFrequencyDomain(); });
    // Ticked, the spectrogram edits keep following what is typed.
    Bind(IDC_PBS_FD_MIN, plat::Notify::Changed, [this] {
        if (GetCheck(IDC_PBS_APPLY_TO_SPGM) == 1)
            SetItemText(IDC_PBS_SPGM_MIN, GetItemText(IDC_PBS_FD_MIN));
    });
    Bind(IDC_PBS_FD_MAX, plat::Notify::Changed, [this] {
        if (GetCheck(IDC_PBS_APPLY_TO_SPGM) == 1)
            SetItemText(IDC_PBS_SPGM_MAX, GetItemText(IDC_PBS_FD_MAX));
    });
    return true;
}

// Ticked, copies the frequency-domain texts as they stand, even a half-typed one that is no number
// yet; ApplyButton does the checking. Unticked, the spectrogram edits are enabled and keep the
// text they had.
void CKLVPlaybackScaleDlg::FollowFrequencyDomain()
{
    const bool follow = GetCheck(IDC_PBS_APPLY_TO_SPGM) == 1;
    EnableItem(IDC_PBS_SPGM_MIN, !follow);
    EnableItem(IDC_PBS_SPGM_MAX, !follow);
    if (follow) {
        SetItemText(IDC_PBS_SPGM_MIN, GetItemText(IDC_PBS_FD_MIN));
        SetItemText(IDC_PBS_SPGM_MAX, GetItemText(IDC_PBS_FD_MAX));
    }
}

void CKLVPlaybackScaleDlg::RefreshSettings()
{
    // Asked first because a request without the playback thread raises an error, which would put
    // up a box.
    if (!IsCreated() || !req::Available())
        return;
    try {
        record = req::GetScaleSettings();
        SetCheck(IDC_PBS_APPLY_TO_SPGM, record.applyToSpgm ? 1 : 0);
        const struct {
            int id;
            float value;
        } edits[] = {{IDC_PBS_TD_MIN, record.tdMagnitudeMin},     {IDC_PBS_TD_MAX, record.tdMagnitudeMax},
                     {IDC_PBS_FD_MIN, record.fdMagnitudeMin},     {IDC_PBS_FD_MAX, record.fdMagnitudeMax},
                     {IDC_PBS_SPGM_MIN, record.spgmMagnitudeMin}, {IDC_PBS_SPGM_MAX, record.spgmMagnitudeMax}};
        for (const auto& e : edits)
            SetItemText(e.id, CKNumberText::FormatFixed(e.value, 6));
        // Comes after the loop, so with the box ticked the frequency-domain limits replace the
        // spectrogram texts just written, even where the record's own spectrogram limits differ.
        FollowFrequencyDomain();
    } catch (CKError* e) {
        e->AddFunctionName("CKLVPlaybackScaleDlg::RefreshSettings");
        e->ReportAndDelete();
    }
}

// Reads the three pairs of limits in order and sends them to the session in one request at the
// end. A pair is put into the record as soon as it passes, so a refusal further down leaves the
// record partly renewed while the session has received nothing.
bool CKLVPlaybackScaleDlg::ApplyButton()
{
    // A page without a window holds nothing typed; counting it as applied lets ApplyPages go on to
    // the next step.
    if (!IsCreated())
        return true;
    try {
        static const char* const kTimeText = "Invalid time domain scale limits.\nPlease enter new values or press Cancel.";
        static const char* const kFreqText =
            "Invalid frequency domain scale limits.\nPlease enter new values or press Cancel.";
        // Both limits of one scale; false (box shown) when they are no scale.
        auto read = [this](int minId, int maxId, float& min, float& max, const char* text) {
            const double lo = lvpages::ReadNumber(*this, minId);
            const double hi = lvpages::ReadNumber(*this, maxId);
            // The first two comparisons are negated so that the NaN ReadNumber gives for a text
            // that is no number is refused too. -90 and 10 pass, -200 and 60 are still allowed,
            // and 10 with 10 is refused because the minimum must lie below the maximum.
            if (!(lo >= -200.0) || !(hi <= 60.0) || !(lo < hi)) {
                req::WarningBox(text, CKLVPlaybackTimeDlg::kCaption);
                return false;
            }
            min = static_cast<float>(lo);
            max = static_cast<float>(hi);
            return true;
        };
        if (!read(IDC_PBS_TD_MIN, IDC_PBS_TD_MAX, record.tdMagnitudeMin, record.tdMagnitudeMax, kTimeText))
            return false;
        if (!read(IDC_PBS_FD_MIN, IDC_PBS_FD_MAX, record.fdMagnitudeMin, record.fdMagnitudeMax, kFreqText))
            return false;
        record.applyToSpgm = GetCheck(IDC_PBS_APPLY_TO_SPGM) == 1;
        if (record.applyToSpgm) {
            // Puts the accepted frequency-domain limits into the disabled edits, so the read below
            // serves both cases, ticked or not.
            SetItemText(IDC_PBS_SPGM_MIN, CKNumberText::FormatFixed(record.fdMagnitudeMin, 6));
            SetItemText(IDC_PBS_SPGM_MAX, CKNumberText::FormatFixed(record.fdMagnitudeMax, 6));
        }
        if (!read(IDC_PBS_SPGM_MIN, IDC_PBS_SPGM_MAX, record.spgmMagnitudeMin, record.spgmMagnitudeMax, kFreqText))
            return false;
        // Waits for the session; an error it raises is reported below and the page then counts as
        // refusing.
        req::Set(record);
        return true;
    } catch (CKError* e) {
        e->AddFunctionName("CKLVPlaybackScaleDlg::ApplyButton");
        e->ReportAndDelete();
        return false;
    }
}

// ---- the sheet ----

CKLVPlaybackPages::CKLVPlaybackPages()
    : PropertySheet("Playback Control Settings"), freqPage(std::make_unique<CKLVPlaybackFreqDlg>()),
      timePage(std::make_unique<CKLVPlaybackTimeDlg>()), scalePage(std::make_unique<CKLVPlaybackScaleDlg>())
{
    // The order of these calls fixes the page indexes 0, 1 and 2 that ApplyPages gives to
    // SetActivePage.
    AddPage(freqPage.get());
    AddPage(timePage.get());
    AddPage(scalePage.get());
}

CKLVPlaybackPages::~CKLVPlaybackPages()
{
    // The pages' windows go with the sheet's, before the pages.
    DestroyWindow();
}

bool CKLVPlaybackPages::Create(plat::Window* parent)
{
    if (!PropertySheet::Create(parent))
        return false;
    // Apply is always there to press.
    freqPage->SetModified();
    pausedBySheet = false;
    return true;
}

void CKLVPlaybackPages::RefreshSettings()
{
    // If the sheet's own pause still holds, nothing is done. If the user has resumed since, the
    // flag drops and the run is paused anew. A pause the user made leaves the flag false, so
    // closing the sheet does not end it.
    try {
        // A pause the sheet made itself is kept until it closes.
        if (!(pausedBySheet && CKMainWndwLink::IsPlaybackPaused())) {
            pausedBySheet = false;
            // Available stands before Status, which raises an error without the thread. An idle
            // session has no run to pause.
            if (!CKMainWndwLink::IsPlaybackPaused() && req::Available() &&
                MajorState(req::Status()) != StatusIdle)
                pausedBySheet = CKMainWndwLink::TogglePlaybackPause();
        }
    } catch (CKError* e) {
        e->AddFunctionName("CKLVPlaybackPages::RefreshSettings");
        e->ReportAndDelete();
    }
    // Runs after a reported error as well, so a failed pause does not leave old values on the
    // pages.
    RefreshPages();
}

void CKLVPlaybackPages::RefreshPages()
{
    freqPage->RefreshSettings();
    timePage->RefreshSettings();
    scalePage->RefreshSettings();
}

// Pages that accepted before the refusing one have already handed their records to the session,
// and those are not taken back.
bool CKLVPlaybackPages::ApplyPages()
{
    // Ties each page's apply call to its index; the lambdas capture nothing, so they convert to
    // plain function pointers.
    struct Page {
        int index;
        bool (*apply)(CKLVPlaybackPages&);
    };
    const Page pages[] = {{0, [](CKLVPlaybackPages& s) { return s.freqPage->ApplyButton(); }},
                          {1, [](CKLVPlaybackPages& s) { return s.timePage->ApplyButton(); }},
                          {2, [](CKLVPlaybackPages& s) { return s.scalePage->ApplyButton(); }}};
    for (const Page& p : pages) {
        if (!p.apply(*this)) {
            // The refusing page is shown with its corrected values.
            SetActivePage(p.index);
            return false;
        }
    }
    try {
        // Waits until the three pages have been accepted, so the session computes from their
        // values together.
        req::CalcSettingsForFile();
    } catch (CKError* e) {
        e->AddFunctionName("CKLVPlaybackPages::ApplyAll");
        e->ReportAndDelete();
        return false;
    }
    return true;
}

void CKLVPlaybackPages::CloseSheet()
{
    if (plat::Window* parent = GetParent())
        parent->RequestBringToTop();
    // The sheet is only hidden, so it can be shown again; its windows go in the destructor.
    ShowWindow(false);
    // A pause the user undid meanwhile stays undone.
    if (pausedBySheet && CKMainWndwLink::IsPlaybackPaused())
        CKMainWndwLink::TogglePlaybackPause();
    pausedBySheet = false;
}

void CKLVPlaybackPages::OnCommand(int id, plat::Notify code)
{
    if (code != plat::Notify::Clicked) {
        PropertySheet::OnCommand(id, code);
        return;
    }
    // Apply refreshes the pages to show what the session stored. OK closes instead, and a refusal
    // leaves the sheet open in both cases.
    switch (id) {
    case plat::IdApply:
        if (ApplyPages())
            RefreshPages();
        return;
    case plat::IdOk:
        if (ApplyPages())
            CloseSheet();
        return;
    case plat::IdCancel: CloseSheet(); return;
    default: PropertySheet::OnCommand(id, code);
    }
}
