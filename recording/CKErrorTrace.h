#pragma once
// Runs a method's body and adds the method's name to the call stack of a
// CKError that leaves it, so every error carries its whole call path. A failed
// allocation of the library (std::bad_alloc) leaves as the error with code 1.

#include "framework/CKError.h"

#include <new>
#include <utility>

template <typename Body>
decltype(auto) CKTraced(const char* method, Body&& body)
{
    try {
        return std::forward<Body>(body)();
    } catch (CKError* e) {
        e->AddFunctionName(method);
        throw;
    } catch (const std::bad_alloc&) {
        throw new CKError(ErrorCode::AllocatingMemory, method);
    }
}
