#pragma once
// The error trails of the display code: a CKError that leaves `fn` gets the
// method's name added to its call stack, and then travels on (Traced) or is
// reported where it stands (Reported, for the handlers of user commands, which
// nobody above them would report).

#include "framework/CKError.h"

namespace CKErrorTrail {

template <class Fn>
void Traced(const char* method, Fn&& fn)
{
    try {
        fn();
    } catch (CKError* e) {
        e->AddFunctionName(method);
        throw;
    }
}

template <class Fn>
void Reported(const char* handler, Fn&& fn)
{
    try {
        fn();
    } catch (CKError* e) {
        e->AddFunctionName(handler);
        e->ReportAndDelete();
    }
}

} // namespace CKErrorTrail
