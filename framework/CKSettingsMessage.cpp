#include "framework/CKSettingsMessage.h"

#include "framework/CKAppState.h"
#include "framework/CKError.h"
#include "framework/CKUIThread.h"

#include <memory>

CKQueueMessage CKSettingsMessage::Make(int32_t id, const std::string& fileName, intptr_t param2)
{
    auto copy = std::make_unique<std::string>(fileName);
    return CKQueueMessage(id, reinterpret_cast<intptr_t>(copy.release()), param2,
                          &CKQueueMessage::DeleteParam1<std::string>);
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
    std::unique_ptr<std::string> file(reinterpret_cast<std::string*>(param1));
    CKAppState::ScopedFile target(file ? file->c_str() : nullptr);
    serve();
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
    const auto* file = reinterpret_cast<const std::string*>(param1);
    return file ? *file : std::string();
}
