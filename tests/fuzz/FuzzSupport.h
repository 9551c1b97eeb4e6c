#pragma once
// What every fuzz target shares: scratch files for the readers, which open
// recordings by name, and the two ways an input may end.
//
// A CKError is the expected end of bad input: Attempt deletes it and reports
// false. Anything else that escapes (another exception, a sanitizer report, a
// failed LV_FUZZ_CHECK) ends the run as a finding.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

namespace lvfuzz {

// Writes the bytes to a file of this process's own scratch folder (in
// /dev/shm when there is one, so each input costs no disk write) and returns
// its full name. The folder goes when the process ends.
std::string WriteScratchFile(const std::string& name, const uint8_t* data, std::size_t size);

// Runs the call; true when it raised nothing, false when it raised a CKError
// (which is deleted).
bool Attempt(const std::function<void()>& call);

// The bytes as text ending in a zero, for parsers of C strings.
std::string AsText(const uint8_t* data, std::size_t size);

} // namespace lvfuzz

// A promise of the code under test that bad input must not break.
#define LV_FUZZ_CHECK(condition)                                                                   \
    do {                                                                                           \
        if (!(condition)) {                                                                        \
            std::fprintf(stderr, "LV_FUZZ_CHECK failed: %s (%s:%d)\n", #condition, __FILE__,       \
                         __LINE__);                                                                \
            std::abort();                                                                          \
        }                                                                                          \
    } while (0)
