/*
 * Turns what the user does in the persistence spectrum into commands for the main window and
 * parameters for the playback session. With no session thread, a zoom or autoscale sends nothing.
 */
#include "playback/CKLVPersSpecWndw.h"

#include "framework/CKMainWndwLink.h"
#include "framework/CKUIThread.h"
#include "playback/CKLVPlaybackSession.h"
#include "resources/LVResourceIds.h"

void CKLVPersSpecWndw::OnPlaybackControl()
{
    CKMainWndwLink::PostCommand(res::ID_PLAYBACK_CONTROL);
}

void CKLVPersSpecWndw::OnStopPlayback()
{
    CKMainWndwLink::PostCommand(res::ID_PLAYBACK_STOP);
}

void CKLVPersSpecWndw::OnZoom(double start, double stop, float minDbm, float maxDbm)
{
    // Read once, so the test and the message below use the same pointer.
    CKUIThread* playback = gPlaybackSessionThread;
    if (!playback)
        return;
    // The frequency calls pass the id first, the magnitude and replay calls the value first. All
    // go out before the message that resumes playback.
    CKUIThread::SetParamNoWait(static_cast<int>(PlaybackParam::ZoomStartFreq), 0, start);
    CKUIThread::SetParamNoWait(static_cast<int>(PlaybackParam::ZoomStopFreq), 0, stop);
    CKUIThread::SetParamNoWait(minDbm, static_cast<int>(PlaybackParam::FdMagnitudeMin));
    CKUIThread::SetParamNoWait(maxDbm, static_cast<int>(PlaybackParam::FdMagnitudeMax));
    CKUIThread::SetParamNoWait(true, static_cast<int>(PlaybackParam::Replay), 0);
    // Resumes playback with the new span.
    playback->PutMessageNoWait(CKQueueMessage(MsgSessionPause, 0, 0));
}

void CKLVPersSpecWndw::OnAutoscale(float minDbm, float maxDbm)
{
    if (!gPlaybackSessionThread)
        return;
    CKUIThread::SetParamNoWait(minDbm, static_cast<int>(PlaybackParam::FdMagnitudeMin));
    CKUIThread::SetParamNoWait(maxDbm, static_cast<int>(PlaybackParam::FdMagnitudeMax));
}

void CKLVPersSpecWndw::OnSize(int width, int height)
{
    // The base class handles the new size before the listener hears of it.
    CKPersSpecWndw::OnSize(width, height);
    if (onResized)
        onResized();
}

void CKLVPersSpecWndw::OnClose()
{
    CKPersSpecWndw::OnClose();
    if (onDeactivated)
        onDeactivated();
}
