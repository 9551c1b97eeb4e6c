#include "framework/CKSettingsMessage.h"

#include "framework/CKAppState.h"
#include "framework/CKError.h"
#include "framework/CKUIThread.h"

#include <memory>
#include <utility>

struct CKSettingsMessage::Payload {
    std::string file;      // what the receiver's store calls act on
    std::string issuedFor; // what FileOf tells
    plat::FileReplacement* writer = nullptr; // where the lines go, if not to file
    std::function<void(bool)> ended;
    bool served = false;

    Payload() = default;
    Payload(const Payload&) = delete;
    Payload& operator=(const Payload&) = delete;
    ~Payload()
    {
        if (ended)
            ended(served);
    }
};

CKQueueMessage CKSettingsMessage::Make(int32_t id, const std::string& fileName, intptr_t param2)
{
    auto payload = std::make_unique<Payload>();
    payload->file = payload->issuedFor = fileName;
    return CKQueueMessage(id, reinterpret_cast<intptr_t>(payload.release()), param2,
                          &CKQueueMessage::DeleteParam1<Payload>);
}

CKQueueMessage CKSettingsMessage::MakePart(int32_t id, const std::string& fileName, plat::FileReplacement* writer,
                                           std::function<void(bool served)> ended)
{
    auto payload = std::make_unique<Payload>();
    payload->file = payload->issuedFor = fileName;
    payload->writer = writer;
    payload->ended = std::move(ended);
    return CKQueueMessage(id, reinterpret_cast<intptr_t>(payload.release()), 0,
                          &CKQueueMessage::DeleteParam1<Payload>);
}

bool CKSettingsMessage::Post(CKUIThread* receiver, int32_t id, const std::string& fileName, intptr_t param2)
{
    if (!receiver)
        return false;
    // A refused message is disposed by the queue, which frees the copy.
    return receiver->PutMessage(Make(id, fileName, param2));
}

void CKSettingsMessage::Serve(intptr_t param1, const std::function<void()>& serve)
{
    std::unique_ptr<Payload> payload(reinterpret_cast<Payload*>(param1));
    {
        CKAppState::ScopedFile target(payload ? payload->file.c_str() : nullptr, payload ? payload->writer : nullptr);
        serve();
    }
    if (payload)
        payload->served = true;
}

void CKSettingsMessage::Serve(intptr_t param1, const std::function<void()>& serve, const char* trail)
{
    try {
        Serve(param1, serve);
    } catch (CKError* e) {
        if (trail)
            e->AddFunctionName(trail);
        throw;
    }
}

std::string CKSettingsMessage::FileOf(intptr_t param1)
{
    const auto* payload = reinterpret_cast<const Payload*>(param1);
    return payload ? payload->issuedFor : std::string();
}
