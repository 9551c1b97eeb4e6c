#pragma once
// Lines of the text export writers gathered in pieces of about 64 KiB and
// written a piece at a time.

#include "recording/CKFileStream.h"

#include <string>

class CKTextPiece {
public:
    static constexpr std::size_t kBytes = 1 << 16;

    // Room for a piece and a line more; code 1 when it cannot be had.
    CKTextPiece();

    std::string text;

    // Writes the piece out when it is full (or, with force, whatever it
    // holds); false when the write failed.
    bool Drain(CKFileStream& file, bool force);
};
