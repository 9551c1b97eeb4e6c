// Settings recalled from any file by the engines that keep them: the data
// manager, the playback, search and export sessions (no threads: their recall
// reads the store and sets their fields). What an engine recalls it must save
// again as text it recalls to the same state: saving, recalling that and
// saving again gives the same file.

#include "FuzzSupport.h"

#include "framework/CKAppState.h"
#include "playback/CKLVPlaybackSession.h"
#include "recording/CKLVDataMgr.h"
#include "recording/CKLVExportSession.h"
#include "search/CKLVSearchSession.h"

#include <fstream>
#include <sstream>
#include <string>

namespace {

std::string ReadWhole(const std::string& name)
{
    std::ifstream in(name, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

template <typename Engine>
void RecallSaveRecall(Engine& engine, const std::string& file, const std::string& once,
                      const std::string& twice)
{
    {
        CKAppState::ScopedFile target(file);
        if (!lvfuzz::Attempt([&] { engine.RecallSettings(); }))
            return;
    }
    {
        CKAppState::ScopedFile target(once);
        CKAppState::ResetContents();
        if (!lvfuzz::Attempt([&] { engine.SaveSettings(); }))
            return;
    }
    {
        CKAppState::ScopedFile source(once);
        LV_FUZZ_CHECK(lvfuzz::Attempt([&] { engine.RecallSettings(); }));
    }
    {
        CKAppState::ScopedFile target(twice);
        CKAppState::ResetContents();
        LV_FUZZ_CHECK(lvfuzz::Attempt([&] { engine.SaveSettings(); }));
    }
    LV_FUZZ_CHECK(ReadWhole(once) == ReadWhole(twice));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    const std::string file = lvfuzz::WriteScratchFile("session.config", data, size);
    const std::string once = lvfuzz::WriteScratchFile("once.config", nullptr, 0);
    const std::string twice = lvfuzz::WriteScratchFile("twice.config", nullptr, 0);

    {
        CKLVDataMgr dataMgr("");
        RecallSaveRecall(dataMgr, file, once, twice);
    }
    {
        CKLVPlaybackSession playback;
        RecallSaveRecall(playback, file, once, twice);
    }
    {
        CKLVSearchSession search;
        RecallSaveRecall(search, file, once, twice);
    }
    {
        CKLVExportSession exportSession;
        RecallSaveRecall(exportSession, file, once, twice);
    }
    return 0;
}
