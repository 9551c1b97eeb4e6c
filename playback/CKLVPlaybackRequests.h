#pragma once
// What the playback control pages and the Save Playback Files dialog ask of
// the playback session. They run in the UI manager thread and never touch the
// session object: every read, write and check is a waiting request to the
// playback thread, which serves it between two steps of a run. Errors (the
// session's own, or "the thread does not serve") are raised as CKErrors.

#include "playback/CKLVPlaybackSession.h"

#include <string>

namespace CKLVPlaybackRequests {

// Whether the playback thread exists.
bool Available();

int Status();
FreqSettings GetFreqSettings();
TimeSettings GetTimeSettings();
ScaleSettings GetScaleSettings();
void Set(const FreqSettings& record);
void Set(const TimeSettings& record);
void Set(const ScaleSettings& record);
void CalcSettingsForFile();

// Runs the check on the playback thread; the warnings it gives are shown
// here, in order, as the session's boxes (caption "CKLVPlaybackSession").
PlaybackCheck Check(PlaybackCheck check);

// The warning box of a check or a page: exclamation icon, OK, topmost.
void WarningBox(const std::string& text, const char* caption);
// The error sound of a page whose values the checks replaced.
void Beep();

} // namespace CKLVPlaybackRequests
