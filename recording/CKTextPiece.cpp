/*
 * Gathers text in a string with room reserved up front and writes it out once it reaches 65536
 * bytes or when forced.
 */
#include "recording/CKTextPiece.h"

#include "framework/CKError.h"

#include <new>

CKTextPiece::CKTextPiece()
{
    try {
        text.reserve(kBytes + 256);
    } catch (const std::bad_alloc&) {
        throw new CKError(ErrorCode::AllocatingMemory);
    }
}

bool CKTextPiece::Drain(CKFileStream& file, bool force)
{
    if (text.size() < kBytes && !force)
        return true;
    const bool ok = file.Write(text.data(), text.size());
    text.clear();
    return ok;
}
