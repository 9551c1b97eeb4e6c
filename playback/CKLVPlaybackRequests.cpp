/*
 * Turns the calls of the playback pages into waiting get and set requests to the playback thread,
 * and shows the boxes and sounds that go with them. The requests go through Thread, which raises
 * an error when there is no such thread, so callers that want no error ask Available first. Whole
 * settings records travel as untyped pointers in both directions.
 */
#include "playback/CKLVPlaybackRequests.h"

#include "framework/CKError.h"
#include "framework/CKUIThread.h"
#include "platform/Prompter.h"

#include <memory>

namespace CKLVPlaybackRequests {

namespace {

CKUIThread& Thread()
{
    CKUIThread* t = gPlaybackSessionThread;
    if (!t)
        throw new CKError("The playback thread does not exist.");
    return *t;
}

// The session allocates the record and gives it up; owned frees it once the copy to return is
// made. Rec must be the type the session creates for this id, because the void pointer carries no
// type to check.
template <class Rec>
Rec Get(PlaybackParam id)
{
    void* p = nullptr;
    Thread().GetParam(p, static_cast<int>(id), 0);
    std::unique_ptr<Rec> owned(static_cast<Rec*>(p));
    if (!owned)
        throw new CKError("Null pointer to output data.");
    return *owned;
}

template <class Rec>
void SetRecord(const Rec& record, PlaybackParam id)
{
    // The thread only reads the record while this thread waits.
    Thread().SetParam(const_cast<Rec*>(&record), static_cast<int>(id), 0);
}

} // namespace

bool Available()
{
    return gPlaybackSessionThread != nullptr;
}

int Status()
{
    int status = 0;
    Thread().GetParam(status, static_cast<int>(PlaybackParam::Status), 0);
    return status;
}

FreqSettings GetFreqSettings()
{
    return Get<FreqSettings>(PlaybackParam::FreqSettingsRecord);
}

TimeSettings GetTimeSettings()
{
    return Get<TimeSettings>(PlaybackParam::TimeSettingsRecord);
}

ScaleSettings GetScaleSettings()
{
    return Get<ScaleSettings>(PlaybackParam::ScaleSettingsRecord);
}

void Set(const FreqSettings& record)
{
    SetRecord(record, PlaybackParam::FreqSettingsRecord);
}

void Set(const TimeSettings& record)
{
    SetRecord(record, PlaybackParam::TimeSettingsRecord);
}

void Set(const ScaleSettings& record)
{
    SetRecord(record, PlaybackParam::ScaleSettingsRecord);
}

void CalcSettingsForFile()
{
    Thread().SetParam(true, static_cast<int>(PlaybackParam::CalcSettingsForFile), 0);
}

PlaybackCheck Check(PlaybackCheck check)
{
    // The parameter is this function's own copy, and the playback thread fills it in through the
    // pointer while this thread waits. Codes, corrected values and warnings are therefore in place
    // when SetParam returns.
    Thread().SetParam(static_cast<void*>(&check), static_cast<int>(PlaybackParam::Check), 0);
    for (const std::string& text : check.warnings)
        WarningBox(text, "CKLVPlaybackSession");
    return check;
}

void WarningBox(const std::string& text, const char* caption)
{
    plat::MessageBoxRequest box;
    box.text = text;
    box.caption = caption;
    box.buttons = plat::Buttons::Ok;
    box.icon = plat::Icon::Warning;
    box.topmost = true;
    plat::Prompter::Current().MessageBox(box);
}

void Beep()
{
    plat::Prompter::Current().Beep(plat::Icon::Error);
}

} // namespace CKLVPlaybackRequests
