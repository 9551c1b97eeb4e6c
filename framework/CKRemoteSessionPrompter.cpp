#include "framework/CKRemoteSessionPrompter.h"

#include "framework/CKError.h"

plat::Answer CKRemoteSessionPrompter::MessageBox(const plat::MessageBoxRequest& request)
{
    if (request.buttons != plat::Buttons::Ok || !ReportsGoToErrorLog())
        return inner_.MessageBox(request);
    CKError record(request.text.c_str(), request.caption.c_str());
    record.AddFunctionName("Message Box");
    // The box's text may hold what a client or a file put there (a file
    // name out of a recalled settings file): it goes through the log's own
    // writer, escaped and within the log's limit, as every report does.
    record.AppendToErrorLog();
    return plat::Answer::Ok;
}
