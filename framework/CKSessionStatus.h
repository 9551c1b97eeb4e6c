#pragma once
// The status word of the step-machine sessions (playback, search, export): the
// major state in the top byte and the step number in the low 16 bits. Each
// session numbers its own steps within a major state.

#include <cstdint>

namespace CKSessionStatus {

inline constexpr int32_t kStart = 0x01000000;
inline constexpr int32_t kSetup = 0x02000000;
inline constexpr int32_t kRunning = 0x03000000;
inline constexpr int32_t kFinishing = 0x04000000;
inline constexpr int32_t kIdle = 0x05000000;

// The major state of a word (its top byte, in place).
constexpr int32_t Major(int32_t status)
{
    return static_cast<int32_t>(static_cast<uint32_t>(status) & 0xFF000000u);
}

// The step number of a word.
constexpr int32_t Step(int32_t status)
{
    return status & 0xFFFF;
}

} // namespace CKSessionStatus
