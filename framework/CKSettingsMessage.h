#pragma once
// A settings broadcast (MsgSaveSettings, MsgRecallSettings, MsgPreset) carries
// the file it was issued for. The sender points the store at a file and then
// posts to every worker that keeps settings; the workers serve their messages
// later, each on its own thread, and by then another command may have pointed
// the store elsewhere. So each message holds its own copy of the name, and
// the receiver pins it (CKAppState::ScopedFile) while its engine saves,
// recalls or presets.
//
//     // sender
//     CKSettingsMessage::Post(gPlaybackSessionThread, MsgSaveSettings, file);
//     // receiver's handler of MsgSaveSettings
//     CKSettingsMessage::Serve(param1, [&] { engine->SaveSettings(); });

#include "framework/CKThreadQueue.h"

#include <functional>
#include <memory>
#include <string>

class CKError;
class CKUIThread;
namespace plat {
class FileReplacement;
}

class CKSettingsMessage {
public:
    CKSettingsMessage() = delete;

    // param2 of the recall that the main window makes by itself once every
    // worker has started: a worker that applies nothing from the startup
    // settings but its window tells it from a recall the user asked for.
    static constexpr intptr_t kRecallAtStartup = 1;

    // Puts `id` into `receiver`'s queue with a heap copy of `fileName` in
    // param1 and `param2` (0, or kRecallAtStartup). The receiver frees the
    // copy; so does a queue that drops the message unserved. False when there
    // is no receiver or its queue refused the message.
    static bool Post(CKUIThread* receiver, int32_t id, const std::string& fileName, intptr_t param2 = 0);

    // The message itself, for senders that put it some other way.
    static CKQueueMessage Make(int32_t id, const std::string& fileName, intptr_t param2 = 0);

    // A message for one part of a larger job (CKSettingsSave): the receiver's
    // store calls act on `fileName`, their lines going to `writer` (which
    // must outlive the message), while FileOf tells `issuedFor` and their
    // errors name `issuedFor` too (the file the user knows). Once the message
    // is gone, served or dropped unserved, `ended` runs once on the thread
    // that let it go, told whether the receiver served it without an error
    // and, when it raised one, that error: the job tells it with its own, so
    // the receiver reports nothing.
    static CKQueueMessage MakePart(int32_t id, const std::string& fileName, const std::string& issuedFor,
                                   plat::FileReplacement* writer,
                                   std::function<void(bool served, std::unique_ptr<CKError> error)> ended);

    // The receiver's side: runs `serve` with this thread's settings-store
    // calls pinned to the message's file, and frees the name whether `serve`
    // succeeds or raises. A message without a file (param1 0, as older
    // senders post it) pins nothing, so the store's current file is used.
    static void Serve(intptr_t param1, const std::function<void()>& serve);
    // The same for a message handler: a raised CKError gets `trail` (the
    // handler's "Class::Method") appended before it travels on.
    static void Serve(intptr_t param1, const std::function<void()>& serve, const char* trail);

    // The file a message was issued for; empty for none. Does not free it.
    static std::string FileOf(intptr_t param1);

private:
    struct Payload;
};
