/*
 * Links the spectrogram window to the rest of playback: menu choices, playback commands and zooms
 * become messages that are posted without waiting for the receiver. Resizing and closing go
 * through the base class and then to callbacks that may be left unset.
 */
#include "playback/CKLVScrollingSpgmWndw.h"

#include "framework/CKDialogType.h"
#include "framework/CKMainWndwLink.h"
#include "framework/CKUIThread.h"
#include "playback/CKLVPlaybackSession.h"
#include "resources/LVResourceIds.h"

bool CKLVScrollingSpgmWndw::OnCreate()
{
    contextMenu.push_back(plat::MenuItem::Separator());
    contextMenu.push_back(plat::MenuItem::Command(res::ID_SPGM_EXPORT_MARKER_DATA, "Export Marker Delimited Data..."));
    return true;
}

void CKLVScrollingSpgmWndw::OnMenuCommand(int id)
{
    // The base class handles the other ids, so its own menu entries keep working beside the one
    // added in OnCreate.
    if (id != res::ID_SPGM_EXPORT_MARKER_DATA) {
        CKScrollingSpgmWndw::OnMenuCommand(id);
        return;
    }
    // Argument 1: the dialog takes its start and stop from this window's markers.
    if (gUIMgrThread)
        gUIMgrThread->PutMessageNoWait(CKQueueMessage(MsgShowDialog, static_cast<intptr_t>(DialogType::ExportIQData), 1));
}

void CKLVScrollingSpgmWndw::OnPlaybackControl()
{
    CKMainWndwLink::PostCommand(res::ID_PLAYBACK_CONTROL);
}

void CKLVScrollingSpgmWndw::OnStopPlayback()
{
    CKMainWndwLink::PostCommand(res::ID_PLAYBACK_STOP);
}

void CKLVScrollingSpgmWndw::OnZoom(double start, double stop, float timeRatio, double replayTime)
{
    CKUIThread* playback = gPlaybackSessionThread;
    if (!playback)
        return;
    // The frequency range, time factor, replay time and replay flag are sent ahead of the session
    // message, so that playback does not resume with the old values.
    CKUIThread::SetParamNoWait(static_cast<int>(PlaybackParam::ZoomStartFreq), 0, start);
    CKUIThread::SetParamNoWait(static_cast<int>(PlaybackParam::ZoomStopFreq), 0, stop);
    CKUIThread::SetParamNoWait(timeRatio, static_cast<int>(PlaybackParam::TimeIncrementFactor));
    CKUIThread::SetParamNoWait(static_cast<int>(PlaybackParam::ReplayTime), 0, replayTime);
    CKUIThread::SetParamNoWait(true, static_cast<int>(PlaybackParam::Replay), 0);
    // Resumes playback from the replay time.
    playback->PutMessageNoWait(CKQueueMessage(MsgSessionPause, 0, 0));
}

void CKLVScrollingSpgmWndw::OnSize(int width, int height)
{
    // The base class goes first, so the callback runs when the window has already dealt with its
    // new size.
    CKScrollingSpgmWndw::OnSize(width, height);
    if (onResized)
        onResized();
}

void CKLVScrollingSpgmWndw::OnClose()
{
    // The callback comes after the base class has done its closing, so the listener finds that
    // work finished.
    CKScrollingSpgmWndw::OnClose();
    if (onDeactivated)
        onDeactivated();
}
