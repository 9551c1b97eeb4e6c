/*
 * Sends a recall or preset to the worker threads in a fixed order and lets the sender wait for the
 * result. DataMgrFirst checks the file, has the data manager serve its message, then posts to the
 * others without waiting for them; a caller that needs their values in place calls WaitUntilTaken
 * next. Errors travel as heap CKError pointers, so a catch must pass one on or delete it.
 */
#include "framework/CKSettingsRecall.h"

#include "framework/CKAppState.h"
#include "framework/CKError.h"
#include "framework/CKSettingsMessage.h"
#include "framework/CKUIThread.h"
#include "framework/CKUserMessage.h"

// A thread that starts keeping keys under a new prefix needs it here, or a file with only such
// keys is refused as foreign.
const std::vector<std::string>& CKSettingsRecall::KeyPrefixes()
{
    // Playback session, data manager, remote manager, search session,
    // spectrogram manager, plot manager and view-spectrogram manager; the
    // export session keeps none.
    static const std::vector<std::string> prefixes = {"Playback:",   "DataManager:", "RemoteManager:",
                                                      "Search:",     "SpgmManager:", "PlotManager:",
                                                      "ViewSpgmManager:"};
    return prefixes;
}

bool CKSettingsRecall::RefuseForeignFile(const std::string& fileName)
{
    try {
        // The pin lasts until the return, so key search and message both concern `fileName`,
        // wherever the store points meanwhile.
        CKAppState::ScopedFile target(fileName);
        if (CKAppState::HoldsKeyWithPrefix(KeyPrefixes()))
            return false;
        const std::string text =
            "The file \"" + CKAppState::GetEffectiveFileName() + "\" holds no Lumivra settings. Nothing was recalled.";
        CKUserMessage(text.c_str()).Show();
        return true;
    } catch (CKError* e) {
        e->AddFunctionName("CKSettingsRecall::RefuseForeignFile");
        throw;
    }
}

void CKSettingsRecall::DataMgrFirst(int messageId, const std::string& fileName, intptr_t param2)
{
    try {
        if (messageId != MsgRecallSettings && messageId != MsgPreset)
            throw new CKError("Coding error: only a recall or a preset goes to the data manager first.");
        if (RefuseForeignFile(fileName))
            return;
        CKError* waitError = nullptr;
        // False for a missing data manager or a refused message: there is nothing to wait for
        // then, and the others are still sent theirs.
        if (CKSettingsMessage::Post(gDataMgrThread, messageId, fileName, param2)) {
            try {
                gDataMgrThread->WaitUntilServed();
            } catch (CKError* e) {
                // The others still get their message; the fault is told after.
                waitError = e;
            }
        }
        // Null threads need no test, as Post returns false for them.
        for (CKUIThread* w : {gPlaybackSessionThread, gRemoteMgrThread, gSearchSessionThread, gSpgmMgrThread,
                              gPlotMgrThread, gViewSpgmMgrThread, gExportSessionThread})
            if (w != gRemoteMgrThread || messageId != MsgPreset)
                CKSettingsMessage::Post(w, messageId, fileName, param2);
        if (waitError)
            throw waitError;
    } catch (CKError* e) {
        e->AddFunctionName("CKSettingsRecall::DataMgrFirst");
        throw;
    }
}

void CKSettingsRecall::WaitUntilTaken()
{
    // Playback first: what it sends the displays while serving is queued
    // there once it has served, so the displays' own wait then covers it.
    CKError* first = nullptr;
    for (CKUIThread* w : {gPlaybackSessionThread, gSearchSessionThread, gSpgmMgrThread, gPlotMgrThread,
                          gViewSpgmMgrThread, gExportSessionThread}) {
        // Unlike Post, the wait is called on the thread itself, so a null one must be skipped.
        if (!w)
            continue;
        try {
            w->WaitUntilServed();
        } catch (CKError* e) {
            // If search and plot both fail, search's error is kept and plot's deleted.
            if (first)
                delete e;
            else
                first = e;
        }
    }
    if (first) {
        first->AddFunctionName("CKSettingsRecall::WaitUntilTaken");
        throw first;
    }
}
