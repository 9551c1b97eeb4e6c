#pragma once
// The status word of the long jobs (playback, search, export): the major state
// in the top byte, the step within it in the low 16 bits (counted from 1; 0 for
// start, finishing and idle), the byte between them 0. Tests of the major state
// mask the word; "idle" means the major state, unless the whole word is named.

#include <cstdint>

using SessionStatus = int32_t;

enum : SessionStatus {
    StatusStart = 0x01000000,     // a run begins
    StatusSetup = 0x02000000,     // its set-up steps
    StatusRunning = 0x03000000,   // the steps of its running loop
    StatusFinishing = 0x04000000, // clean-up after a run
    StatusIdle = 0x05000000,      // nothing running; also after a finished run
};

inline constexpr SessionStatus MajorState(SessionStatus status)
{
    return static_cast<SessionStatus>(static_cast<uint32_t>(status) & 0xFF000000u);
}

// A word a session's SetStatus accepts: one whose top byte is not 0.
inline constexpr bool IsValidSessionStatus(SessionStatus status)
{
    return static_cast<uint32_t>(status) > 0x00FFFFFFu;
}

// The step number of a word.
inline constexpr SessionStatus SessionStep(SessionStatus status)
{
    return status & 0xFFFF;
}
