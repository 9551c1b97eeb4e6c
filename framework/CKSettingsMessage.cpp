#include "framework/CKSettingsMessage.h"

#include "framework/CKAppState.h"
#include "framework/CKError.h"
#include "framework/CKUIThread.h"

#include <memory>
#include <utility>

struct CKSettingsMessage::Payload {
    std::string file;      // what the receiver's store calls act on
    std::string issuedFor; // what FileOf tells, and the store's errors name
    plat::FileReplacement* writer = nullptr; // where the lines go, if not to file
    std::function<void(bool, std::unique_ptr<CKError>)> ended;
    std::unique_ptr<CKError> error; // what the receiver raised, for `ended`
    bool served = false;

    Payload() = default;
    Payload(const Payload&) = delete;
    Payload& operator=(const Payload&) = delete;
    ~Payload()
    {
        if (ended)
            ended(served, std::move(error));
    }
};

CKQueueMessage CKSettingsMessage::Make(int32_t id, const std::string& fileName, intptr_t param2)
{
    auto payload = std::make_unique<Payload>();
    payload->file = payload->issuedFor = fileName;
    return CKQueueMessage(id, reinterpret_cast<intptr_t>(payload.release()), param2,
                          &CKQueueMessage::DeleteParam1<Payload>);
}

CKQueueMessage CKSettingsMessage::MakePart(int32_t id, const std::string& fileName, const std::string& issuedFor,
                                           plat::FileReplacement* writer,
                                           std::function<void(bool served, std::unique_ptr<CKError> error)> ended)
{
    auto payload = std::make_unique<Payload>();
    payload->file = fileName;
    payload->issuedFor = issuedFor;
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
    Serve(param1, serve, nullptr);
}

void CKSettingsMessage::Serve(intptr_t param1, const std::function<void()>& serve, const char* trail)
{
    std::unique_ptr<Payload> payload(reinterpret_cast<Payload*>(param1));
    try {
        CKAppState::ScopedFile target(payload ? payload->file.c_str() : nullptr,
                                      payload ? payload->issuedFor.c_str() : nullptr,
                                      payload ? payload->writer : nullptr);
        serve();
    } catch (...) {
        CKError* e = ErrorFromException(std::current_exception());
        if (trail)
            e->AddFunctionName(trail);
        // A part of a larger job: the job tells its failure once, with this
        // error under it, instead of a box from every thread.
        if (payload && payload->ended) {
            payload->error.reset(e);
            return;
        }
        throw e;
    }
    if (payload)
        payload->served = true;
}

std::string CKSettingsMessage::FileOf(intptr_t param1)
{
    const auto* payload = reinterpret_cast<const Payload*>(param1);
    return payload ? payload->issuedFor : std::string();
}
