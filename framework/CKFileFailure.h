#pragma once
// The words of a failed save (or read) of a file someone named, as every
// writer's message gives them: the writer's own message with the file's name
// and the reason put in place of its closing point, so that a box tells the
// user which file it was and what to mend:
//
//     "Error writing to output file."
//     -> "Error writing to output file \"/home/u/a.txt\": No space left on device."
//
// The reason is the system's (errno, read by the caller right after the call
// that failed) or the words of a refusal (platform/RegularFile.h).

#include "platform/RegularFile.h"

#include <string>
#include <string_view>

namespace CKFileFailure {

// The system's words for an errno value ("Permission denied"); for 0 (a
// failure that set none) "the system gave no reason".
std::string SystemWords(int error);

// Why a file was refused: the refusal's own words ("it is a folder, not a
// regular file"), or for CannotOpen the system's words for `error`.
std::string Why(plat::FileRefusal refusal, int error, int64_t maxBytes = -1);

// `message` with " \"<file>\": <why>." in place of its closing point (one is
// added to a message without one).
std::string Named(std::string_view message, std::string_view file, std::string_view why);

// Named() for a failure whose reason is errno as it is now; read before
// anything else runs.
std::string NamedForErrno(std::string_view message, std::string_view file);

} // namespace CKFileFailure
