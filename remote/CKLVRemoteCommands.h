#pragma once
// Carries out a parsed remote command on the threads that own the work: the
// data manager, the playback session, the search session, the search result
// thread and the UI manager (which has the settings threads save or recall).
// Runs on the TCP server thread. Messages are posted; get and set requests
// wait for their receiver, each no longer than the caller's
// CKRequestTimeLimit. Failures are raised as CKError, to be reported by the
// caller; nothing is sent to the client but the reply.
//
// Playback:Play and Playback:TimeOverview:Play first give the playback
// session the main window's status bar (when there is one), so that a run a
// client starts shows its progress as one started from the menu does.
//
// Playback:File has the data manager open the recording, which reads it
// before it gives up the one in use: a recording that cannot be read fails
// the command ("Input file cannot be loaded." and why) and the one in use
// stays open; a file of it that is no regular file (a FIFO, a device, a
// folder) fails it at once, naming the file. A text or CSV recording (not
// an Agilent .bin.txt header) cannot be read without a column layout chosen
// in the Input dialog: the data manager's refusal of it fails the command
// with kTextLayoutText.
//
// System:Recall file and System:Save file return once every settings thread
// has served the broadcast, so that the next command finds the settings
// recalled or the file written.
//
// Every file name is checked as it will be opened (FileToOpen): no control
// character, and for System:Save file the ".config" extension.
//
// Remote:Close and Help concern the connection itself and are the server's.
//
// SearchResult commands post MsgSearchResultSaveResult with the result type
// in param1 and a heap std::string with the file name in param2, which the
// search result thread deletes (a queue that drops the message deletes it
// too).

#include "remote/CKRemoteCommand.h"

#include <string>

class CKLVRemoteCommands {
public:
    CKLVRemoteCommands() = delete;

    // The text to send back: "1\n" or "0\n" for Search:Done?, else empty.
    static std::string Execute(const CKRemoteCommand& command);

    // Settings are saved by remote command only into files with this
    // extension, so a client cannot have an arbitrary file emptied.
    static constexpr const char* kSettingsExtension = ".config";
    // A file name that is empty or holds a control character.
    static constexpr const char* kBadFileNameText = "A file name may not hold a control character.";
    // Playback:File with a text or CSV recording while no column layout has
    // been chosen.
    static constexpr const char* kTextLayoutText =
        "A text or CSV recording needs its column layout from File > Input File... before a remote client "
        "can select it.";
    // "No input file selected." when a search is started without an input.
    static constexpr const char* kNoInputText = "No input file selected.";
};
