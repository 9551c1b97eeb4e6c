// One settings file, looked up for every kind of value the store reads: the
// keys below stand at the start of the seed files' lines.

#include "FuzzSupport.h"

#include "framework/CKAppState.h"
#include "signal/CKDateTime.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    const std::string file = lvfuzz::WriteScratchFile("settings.config", data, size);
    CKAppState::ScopedFile target(file);
    LV_FUZZ_CHECK(CKAppState::FileExists());

    lvfuzz::Attempt([] {
        bool b = false;
        int i = 0;
        float f = 0.0f;
        double d = 0.0;
        std::string s;
        CKRect r;
        CKPoint p;
        CKDateTime t;
        CKAppState::GetValue("Test:bool", b);
        CKAppState::GetValue("Test:int", i);
        CKAppState::GetValue("RemoteManager:TCP port number", i);
        CKAppState::GetValue("Test:float", f);
        CKAppState::GetValue("Test:double", d);
        CKAppState::GetValue("Playback:RBW", d);
        CKAppState::GetValue("DataManager:Input file", s);
        CKAppState::GetValue("Test:rect", r);
        CKAppState::GetValue("Test:point", p);
        if (CKAppState::GetValue(t))
            t.Format();
        std::string rest;
        if (CKAppState::FindValueString("Test:", rest))
            LV_FUZZ_CHECK(!rest.empty());
        CKAppState::FindValueString("", rest);
    });
    return 0;
}
