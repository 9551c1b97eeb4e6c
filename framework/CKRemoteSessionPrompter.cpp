#include "framework/CKRemoteSessionPrompter.h"

#include "framework/CKError.h"

plat::Answer CKRemoteSessionPrompter::MessageBox(const plat::MessageBoxRequest& request)
{
    if (request.buttons != plat::Buttons::Ok || !gRemoteClientConnected.load())
        return inner_.MessageBox(request);
    CKError record(request.text.c_str(), request.caption.c_str());
    record.AddFunctionName("Message Box");
    const std::string log = CKError::GetErrorLogFileName();
    if (!log.empty())
        record.WriteToFile(log.c_str(), true);
    return plat::Answer::Ok;
}
