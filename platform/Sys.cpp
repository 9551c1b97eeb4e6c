/*
 * Answers questions about the running process and changes a few of its settings through direct
 * system calls. Failures come back as an empty string or false rather than as exceptions from
 * these calls. The command line is the one piece of shared state: it is stored once and copied out
 * under a mutex, so threads may read it while it is being set.
 */
#include "platform/Sys.h"

#include <sched.h>

#include <csignal>
#include <mutex>
#include <new>
#include <pthread.h>
#include <string>
#include <unistd.h>

namespace plat {

namespace {
std::mutex gArgsLock;
std::string gCommandLine;
} // namespace

std::string Sys::ProgramFolder()
{
    std::string path(4096, '\0');
    // readlink adds no terminator and cuts a long path silently, so a result that fills all 4096
    // bytes is treated as a failure.
    ssize_t n = readlink("/proc/self/exe", path.data(), path.size());
    if (n <= 0 || static_cast<std::size_t>(n) >= path.size())
        return std::string();
    path.resize(static_cast<std::size_t>(n));
    std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return std::string();
    // "/opt/app/run" gives "/opt/app", while "/run" has its only slash at 0 and gives "/" instead
    // of an empty text.
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

std::string Sys::CommandLineOf(int argc, char** argv)
{
    if (argc < 2 || !argv || !argv[1])
        return std::string();
    return argv[1];
}

void Sys::SetArguments(int argc, char** argv)
{
    std::lock_guard<std::mutex> hold(gArgsLock);
    gCommandLine = CommandLineOf(argc, argv);
}

std::string Sys::CommandLine()
{
    std::lock_guard<std::mutex> hold(gArgsLock);
    return gCommandLine;
}

bool Sys::LocalTime(std::tm& out)
{
    std::time_t now = std::time(nullptr);
    if (now == static_cast<std::time_t>(-1))
        return false;
    return localtime_r(&now, &out) != nullptr;
}

std::string Sys::FormatLocalTime(const char* format)
{
    std::tm local{};
    if (!format || !LocalTime(local))
        return std::string();
    char buf[256];
    // strftime returns 0 when the text and its terminator do not fit in 256 bytes, so the result
    // is then empty.
    std::size_t n = std::strftime(buf, sizeof buf, format, &local);
    return std::string(buf, n);
}

void Sys::InstallAllocationFailureHandler(void (*handler)())
{
    std::set_new_handler(handler);
}

bool Sys::StartNetwork()
{
    return std::signal(SIGPIPE, SIG_IGN) != SIG_ERR;
}

void Sys::StopNetwork()
{
    // Nothing to release: sockets need no process-wide clean-up here.
}

void Sys::NameThisThread(const char* name)
{
    if (!name)
        return;
    // Linux refuses a name longer than 15 bytes plus terminator outright, so it is cut first.
    const std::string kept = std::string(name).substr(0, 15);
    ::pthread_setname_np(::pthread_self(), kept.c_str());
}

bool Sys::PreferWakersOverThisThread()
{
#if defined(__linux__) && defined(SCHED_BATCH)
    // Same priority and share of the processor as before; the scheduler only
    // stops treating the thread's wake-ups as urgent.
    sched_param param{};
    // SCHED_BATCH accepts only priority 0; the pid 0 below means the calling thread.
    param.sched_priority = 0;
    return ::sched_setscheduler(0, SCHED_BATCH, &param) == 0;
#else
    return false;
#endif
}

} // namespace plat
