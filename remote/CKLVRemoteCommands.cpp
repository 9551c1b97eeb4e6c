#include "remote/CKLVRemoteCommands.h"

#include "framework/CKAppState.h"
#include "framework/CKError.h"
#include "framework/CKMainWndwLink.h"
#include "framework/CKSettingsRecall.h"
#include "framework/CKSettingsSave.h"
#include "framework/CKUIThread.h"
#include "platform/Prompter.h"
#include "playback/CKLVPlaybackSession.h"
#include "recording/CKLVDataMgr.h"
#include "recording/CKLVDataMgrThread.h"
#include "recording/InputFileType.h"
#include "search/CKLVSearchSession.h"

#include <algorithm>
#include <filesystem>
#include <memory>

namespace {

CKUIThread& Receiver(CKUIThread* thread)
{
    if (!thread)
        throw new CKError(CKThreadQueue::kNotServingText);
    return *thread;
}

// Posts without waiting for the message to be served; a refused message is an
// error here (the queue has freed its payload).
void Post(CKUIThread* thread, const CKQueueMessage& message)
{
    if (!thread) {
        message.Dispose("CKLVRemoteCommands::Execute");
        throw new CKError(CKThreadQueue::kNotServingText);
    }
    if (!thread->PutMessage(message))
        throw new CKError(CKThreadQueue::kNotServingText);
}

// A run a client starts shows its progress in the status bar as one started
// from the menu does: the playback session gets the main window's status bar
// first (the menu hands it over at its first Play, which a client may never
// have made).
void StartPlayback(int kind)
{
    if (CKStatusBar* bar = CKMainWndwLink::StatusBar())
        Receiver(gPlaybackSessionThread)
            .SetParam(static_cast<void*>(bar), static_cast<int>(PlaybackParam::StatusBar), 0);
    Post(gPlaybackSessionThread, CKQueueMessage(MsgSessionStart, kind, 0));
}

// The name a command opens, exactly: a control character in it (a NUL above
// all, after which the system would see a shorter name than the one checked)
// refuses the command before anything looks at the name. The parser refuses
// such names already; this holds for a command made any other way too.
std::filesystem::path FileToOpen(const std::string& name)
{
    const bool control = std::any_of(name.begin(), name.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte < 0x20 || byte == 0x7f;
    });
    if (name.empty() || control)
        throw new CKError(CKLVRemoteCommands::kBadFileNameText);
    return std::filesystem::path(name);
}

template <class Id>
int IdOf(Id id)
{
    return static_cast<int>(id);
}

} // namespace

std::string CKLVRemoteCommands::Execute(const CKRemoteCommand& command)
{
    switch (command.action) {
    case RemoteAction::PlaybackFile: {
        const std::string name = FileToOpen(command.fileName).string();
        CKUIThread& dataMgr = Receiver(gDataMgrThread);
        // Tried before it is taken: a recording that cannot be read leaves
        // the one in use open, and the refusal goes to the client's log. A
        // text recording says nothing of its columns: it is read with the
        // layout chosen in the Input dialog, which a client cannot choose,
        // and the refusal for want of one says so in the client's terms.
        auto choice = std::make_unique<CKInputChoice>();
        choice->name = name;
        try {
            dataMgr.SetParam(std::move(choice), IdOf(DataMgrParam::OpenInputChoice), 0);
        } catch (CKError* e) {
            if (!CKLVDataMgr::IsTextLayoutRefusal(e))
                throw;
            delete e;
            throw new CKError((std::string(kTextLayoutText) + "\nFile: " + name).c_str());
        }
        // The trial read the Input dialog makes after the same open: header
        // values that are missing or cannot be true (a rate of 0 or nan)
        // are replaced by defaults, and the client is told so in the same
        // words, through the box that goes to its log.
        int status = 0;
        dataMgr.GetParam(status, IdOf(DataMgrParam::TestReadFile), 0);
        if (status != 0) {
            plat::MessageBoxRequest box;
            box.text = CKLVDataMgr::kHeaderDefaultsText;
            box.caption = "CKLVDataMgr";
            box.buttons = plat::Buttons::Ok;
            box.icon = plat::Icon::Warning;
            plat::Prompter::Current().MessageBox(box);
        }
        return {};
    }
    case RemoteAction::PlaybackPlay:
        StartPlayback(1);
        return {};
    case RemoteAction::PlaybackTimeOverviewPlay:
        StartPlayback(3);
        return {};
    case RemoteAction::PlaybackStop:
        Post(gPlaybackSessionThread, CKQueueMessage(MsgSessionStop, 0, 0));
        return {};
    case RemoteAction::PlaybackPause:
        Post(gPlaybackSessionThread, CKQueueMessage(MsgSessionPause, 1, 0));
        return {};
    case RemoteAction::PlaybackResume:
        Post(gPlaybackSessionThread, CKQueueMessage(MsgSessionPause, 0, 0));
        return {};
    case RemoteAction::PlaybackDouble:
        CKUIThread::SetParamNoWait(2.0f, IdOf(PlaybackParam::TimeIncrementFactor));
        return {};
    case RemoteAction::PlaybackHalf:
        CKUIThread::SetParamNoWait(0.5f, IdOf(PlaybackParam::TimeIncrementFactor));
        return {};
    case RemoteAction::PlaybackStartTime: {
        CKUIThread& playback = Receiver(gPlaybackSessionThread);
        playback.SetParam(false, IdOf(PlaybackParam::AutoStartTime), 0);
        playback.SetParam(IdOf(PlaybackParam::StartTime), 0, command.seconds);
        return {};
    }
    case RemoteAction::PlaybackStopTime: {
        CKUIThread& playback = Receiver(gPlaybackSessionThread);
        playback.SetParam(false, IdOf(PlaybackParam::AutoStopTime), 0);
        playback.SetParam(IdOf(PlaybackParam::StopTime), 0, command.seconds);
        return {};
    }
    case RemoteAction::SystemRecallFile: {
        const std::string name = FileToOpen(command.fileName).string();
        CKAppState::SetFileName(name.c_str());
        // Handed to the settings threads here, not through the user-interface
        // manager, which a file dialog or box the user has open keeps from
        // its queue: this thread may wait for the data manager to go first.
        Receiver(gDataMgrThread);
        CKSettingsRecall::DataMgrFirst(MsgRecallSettings, name);
        // The command behind it has to find the recall over: a Search:Start
        // sent right behind would otherwise reach the search session first
        // and be ended by the recall and its new-input reset. The remote
        // manager is not waited for: its settings only decide about
        // connections, and it owns the thread that runs this.
        CKSettingsRecall::WaitUntilTaken();
        return {};
    }
    case RemoteAction::SystemSaveFile: {
        // The check and the file emptied and written are one and the same
        // name: no byte of it past the check is lost on the way to the
        // system.
        const std::filesystem::path file = FileToOpen(command.fileName);
        if (file.extension() != kSettingsExtension)
            throw new CKError("Settings can only be saved to a file whose name ends in \".config\".");
        const std::string name = file.string();
        CKAppState::SetFileName(name.c_str());
        // Straight to the settings threads, not through the user-interface
        // manager, which may be held by a file dialog or box the user has
        // open. The file is replaced whole once they have all written their
        // lines, which this waits for; a thread held up past the time limit
        // leaves the file as it was.
        CKSettingsSave save(name);
        save.Post(CKSettingsSave::Receivers());
        save.Wait(CKRequestTimeLimit::Current());
        return {};
    }
    case RemoteAction::SearchStart:
        // As the menu's Search Start: nothing starts without an input.
        if (!CKLVDataMgrThread::IsFileSelected(gDataMgrThread))
            throw new CKError(kNoInputText);
        Post(gSearchSessionThread, CKQueueMessage(MsgSessionStart, 0, 0));
        return {};
    case RemoteAction::SearchStop:
        Post(gSearchSessionThread, CKQueueMessage(MsgSessionStop, 0, 0));
        return {};
    case RemoteAction::SearchDone: {
        bool done = false;
        Receiver(gSearchSessionThread).GetParam(done, IdOf(SearchParam::Done), 0);
        return done ? "1\n" : "0\n";
    }
    case RemoteAction::SearchResultSaveFile: {
        // The result thread checks the extension of its kind.
        auto name = std::make_unique<std::string>(FileToOpen(command.fileName).string());
        Post(gSearchResultThread,
             CKQueueMessage(MsgSearchResultSaveResult, command.resultType,
                            reinterpret_cast<intptr_t>(name.release()),
                            &CKQueueMessage::DeleteParam2<std::string>));
        return {};
    }
    case RemoteAction::Error: {
        // Whole, NUL bytes included: the log escapes what is not text.
        CKError* error = new CKError(static_cast<const char*>(nullptr));
        error->message = command.error;
        throw error;
    }
    default:
        return {};
    }
}
