#pragma once
// A worker that serves one engine (a session, a manager): the part every such
// worker shares, so that a worker class holds only what is its own (its extra
// messages, its windows).
//
// - The engine is made by the thread when it starts (InitInstance), or handed
//   in by the constructor for a worker whose engine must exist at once. The
//   worker owns it and deletes it once its thread has ended.
// - Get and set requests go to the engine's GetParam / SetParam; a raised
//   error gets "<worker>::OnMsgGetParam" (or OnMsgSetParam) appended and
//   travels back to the requester in the record.
// - An engine that keeps settings (SaveSettings, RecallSettings, Preset) has
//   MsgSaveSettings, MsgRecallSettings and MsgPreset served on this thread,
//   pinned to the file each message carries.
//
//     class CKLVExportSessionThread : public CKEngineThread<CKLVExportSession> {
//     public:
//         CKLVExportSessionThread() : CKEngineThread("CKLVExportSessionThread") {}
//     };
//
// A subclass that overrides a virtual of the loop calls StopThread() in its
// own destructor, so the thread has ended before its overrides go.

#include "framework/CKError.h"
#include "framework/CKSettingsMessage.h"
#include "framework/CKUIThread.h"

#include <new>
#include <type_traits>

// An engine that saves, recalls and presets its settings.
template <class Engine>
concept CKSettingsEngine = requires(Engine& engine) {
    engine.SaveSettings();
    engine.RecallSettings();
    engine.Preset();
};

template <class Engine>
class CKEngineThread : public CKUIThread {
public:
    ~CKEngineThread() override
    {
        // The thread ends before the engine it serves goes.
        StopThread();
        delete engine_;
        engine_ = nullptr;
    }

    // Null until the thread has made it (from the start for an engine handed
    // to the constructor). The object lives as long as the worker.
    Engine* GetEngine() const { return engine_; }

protected:
    // `className` names the worker in error trails. `engineNow`, when given,
    // is the engine made at once; the worker owns it from here.
    explicit CKEngineThread(const char* className, Engine* engineNow = nullptr)
        : CKUIThread(className), engine_(engineNow)
    {
        if constexpr (CKSettingsEngine<Engine>) {
            ServeSettings(MsgSaveSettings, "OnMsgSaveSettings", [](Engine& e) { e.SaveSettings(); });
            ServeSettings(MsgRecallSettings, "OnMsgRecallSettings", [](Engine& e) { e.RecallSettings(); });
            ServeSettings(MsgPreset, "OnMsgPreset", [](Engine& e) { e.Preset(); });
        }
    }

    // Makes the engine unless the constructor did. An error raised here is
    // reported by the base with "<worker>::InitInstance" and ends the thread.
    bool InitInstance() override
    {
        if constexpr (std::is_default_constructible_v<Engine>) {
            if (!engine_) {
                try {
                    engine_ = new Engine;
                } catch (const std::bad_alloc&) {
                    throw new CKError(ErrorCode::AllocatingMemory);
                }
            }
        }
        return engine_ != nullptr;
    }

    void OnMsgGetParam(CKGetSetData& record) override
    {
        WithTrail("OnMsgGetParam", [&] { engine_->GetParam(&record); });
    }

    void OnMsgSetParam(CKGetSetData& record) override
    {
        WithTrail("OnMsgSetParam", [&] { engine_->SetParam(&record); });
    }

    // Runs `fn`; a CKError on its way up gets "<worker>::<method>" appended.
    template <class Fn>
    void WithTrail(const char* method, Fn&& fn)
    {
        try {
            fn();
        } catch (CKError* e) {
            e->AddFunctionName(TrailName(method).c_str());
            throw;
        }
    }

private:
    template <class Fn>
    void ServeSettings(int32_t id, const char* method, Fn serve)
    {
        HandleMessage(id, [this, method, serve](intptr_t file, intptr_t) {
            CKSettingsMessage::Serve(file, [this, serve] { serve(*engine_); }, TrailName(method).c_str());
        });
    }

    Engine* engine_ = nullptr;
};
