#pragma once
// A save of all settings, whole or not at all.
//
// The settings threads each append their own lines, on their own threads and
// in their own time. Written straight into the file named, a save would
// empty it at once and fill it line by line, and a worker kept from its queue
// (by a dialog or box it waits on) would leave it empty or half written for
// as long. So the lines go to a new file beside it (plat::FileReplacement),
// and that file takes the old one's place only when every thread the save
// was sent to has served it without an error. A thread that fails, a message
// dropped unserved, or a save given up by its waiter leaves the old file as
// it was, and the new one is removed. Where the replacement writes the old
// file in place (a folder without room for a new file, another owner, hard
// links), the lines go to a staging file until every thread has served the
// save, then over the old file, which is cut to them; a write that fails
// there puts the old lines back.
//
//     CKSettingsSave save(file);           // raises the store's open errors
//     save.Post(CKSettingsSave::Receivers());
//     save.Wait(10000);                    // only a thread that may wait
//
// Nobody needs to wait: the file is replaced when the last thread has served
// the save, whenever that is. A save that fails is told once, whatever failed
// and however many threads: by the waiter, who raises it, or else by the last
// thread, which reports it. The threads report none of their own errors for
// it: the one error names the file the user chose, says why in the words of
// the first thread that failed, and holds each thread's error and trail in
// its call stack (the details a user may write to a file).

#include <memory>
#include <string>
#include <vector>

class CKUIThread;

class CKSettingsSave {
public:
    // Begins the save: an empty new file beside `target`. Raises
    // "Error opening state file \"<target>\"..." (CKAppState) when the name
    // is refused or the new file cannot be made; the old file stays.
    explicit CKSettingsSave(const std::string& target);
    // A save never posted is given up; a posted one goes on without this.
    ~CKSettingsSave();
    CKSettingsSave(const CKSettingsSave&) = delete;
    CKSettingsSave& operator=(const CKSettingsSave&) = delete;

    // The threads that keep settings, in the order of a broadcast of the File
    // menu and the remote commands: playback, data manager, remote manager,
    // search session, spectrogram manager, plot manager, view-spectrogram
    // manager, export session. Those not made are left out.
    static std::vector<CKUIThread*> Receivers();

    // Puts MsgSaveSettings for this save into each receiver's queue, once.
    // A queue that refuses it fails the save.
    void Post(const std::vector<CKUIThread*>& receivers);

    // Waits at most `timeoutMs` (0: without a bound) for the save to end.
    // Raises with "CKSettingsSave::Wait" when it did not replace the file:
    // the first thread's error ("<its message>, and the file is left as it
    // was."), kNotSavedText when a thread did not serve it, the
    // replacement's error ("<the system's reason>, and the file is left as
    // it was.", or where a write in place could not put the old lines back,
    // ", and the file may be partly written."), or kNoAnswerText when the
    // time ran out (the save is then given up, and the file stays as it was
    // whenever the threads get to it). A save whose lines reached the file
    // but whose sync failed after raises "The settings are in \"<file>\",
    // but may not survive a power cut: <the system's reason>.".
    void Wait(int timeoutMs);

    const std::string& Target() const;

    // File > Save Startup Settings: the store's current file becomes
    // "<program folder>/Lumivra Startup Settings.config" (CKAppState), and
    // a save of it is posted to `receivers`. Nobody waits: a failure is told
    // as for any save nobody waits for. Raises what the constructor and Post
    // raise.
    static void SaveStartupSettings(const std::vector<CKUIThread*>& receivers);

    // "The settings were not saved to \"<file>\": ..." followed by one of these.
    static constexpr const char* kNotSavedText = "a thread did not save its settings, and the file is left as it was.";
    static constexpr const char* kNoAnswerText = "a thread did not answer in time, and the file is left as it was.";

    struct Shared;

private:
    std::shared_ptr<Shared> shared_;
    bool posted_ = false;
    // The poster's share of the save is given up (Wait, or the destructor).
    bool released_ = false;
};
