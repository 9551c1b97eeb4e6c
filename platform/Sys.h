#pragma once
// Process services: where the program lives, its command line, local time,
// the allocation-failure handler and network start-up.

#include <ctime>
#include <string>

namespace plat {

class Sys {
public:
    // The folder of the running executable, without a trailing '/'; empty when
    // it cannot be found.
    static std::string ProgramFolder();

    // Keeps the arguments of main. The command line is the first argument, as
    // one text (a path with spaces stays whole), or empty when there is none.
    static void SetArguments(int argc, char** argv);
    static std::string CommandLine();
    static std::string CommandLineOf(int argc, char** argv);

    // The local time now; false when it cannot be converted.
    static bool LocalTime(std::tm& out);
    // The local time now in strftime form; empty when it cannot be converted.
    static std::string FormatLocalTime(const char* format);

    // Every failed `new` of the process, in any thread, calls `handler`, which
    // must throw or end the process.
    static void InstallAllocationFailureHandler(void (*handler)());

    // Prepares the process for sockets: a write to a peer that has gone away
    // fails with EPIPE instead of ending the process.
    static bool StartNetwork();
    static void StopNetwork();

    // Names the calling thread for the system's tools (ps, top, /proc); at
    // most 15 characters are kept.
    static void NameThisThread(const char* name);

    // Asks the system to let a thread it wakes run on rather than switch to
    // the calling thread at once (Linux: SCHED_BATCH for the calling thread).
    // For a thread whose work may wait a moment, such as drawing, woken by one
    // whose work should not. False when the system does not take it; nothing
    // else changes then.
    static bool PreferWakersOverThisThread();
};

} // namespace plat
