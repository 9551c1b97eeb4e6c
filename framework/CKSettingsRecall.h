#pragma once
// A recall or preset of settings as every sender makes it: the user-interface
// manager for the File menu and the start-up, a remote client's System:Recall
// on the remote's own thread (it never goes through the user-interface
// manager, whose queue waits while the user holds a file dialog or box open).
// Both wait for threads to serve it: never on the GUI thread.

#include <cstdint>
#include <string>
#include <vector>

class CKSettingsRecall {
public:
    CKSettingsRecall() = delete;

    // The component prefixes of the keys that the settings threads keep.
    static const std::vector<std::string>& KeyPrefixes();
    // A file that holds no key of this program (a picture renamed ".config")
    // would have every thread take each of its settings as missing, and a
    // missing "plot active" turns that plot off. Such a file is refused with
    // a message that names it (CKUserMessage: the error log while a client
    // is connected), before any thread recalls from it: true when refused. A
    // file that cannot be read raises the store's open error.
    static bool RefuseForeignFile(const std::string& fileName);
    // `messageId` (MsgRecallSettings or MsgPreset) with `fileName` and
    // `param2` goes to the data manager first and, once it has served it, to
    // playback, the remote manager (not for a preset), search session,
    // spectrogram manager, plot manager, view-spectrogram manager and export
    // session. So the reset for the input it selects reaches each of them
    // before its own message and does not take back what they recall. A
    // foreign file is refused first (nothing is sent). Another id is a coding
    // error.
    static void DataMgrFirst(int messageId, const std::string& fileName, intptr_t param2 = 0);
    // Returns once playback, and after it the search session, spectrogram
    // manager, plot manager, view-spectrogram manager and export session,
    // have served what was put into their queues before: a recall or preset
    // sent them, the reset for its input, and the scales and ranges that
    // playback sent the displays while it served those. Whatever this
    // caller sends next (a save of the settings) finds the values recalled,
    // not the reset's in between. A thread that does not serve is passed
    // over and the others still waited for; the first such fault is raised
    // at the end.
    static void WaitUntilTaken();
};
