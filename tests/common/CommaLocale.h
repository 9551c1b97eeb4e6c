#pragma once
// Switches the process to a locale whose decimal point is ',' for the life of
// the object, as Qt does from the environment on a German or French desktop.
// An installed locale is used when there is one; otherwise a German locale is
// compiled once into the build folder with localedef, when the system has the
// locale sources. Available() is false when neither works, and the test skips.
//
// Each test case runs in a process of its own, so the locale never leaks into
// other cases; the destructor restores it all the same.

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace lvtest {

class CommaLocale {
public:
    CommaLocale()
    {
        const char* current = std::setlocale(LC_ALL, nullptr);
        saved = current ? current : "C";
        static const char* const kNames[] = {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8",
                                             "fr_FR.utf8",  "de_DE",      "fr_FR"};
        for (const char* name : kNames) {
            if (TryLocale(name))
                return;
        }
        std::string folder = GeneratedFolder();
        if (!folder.empty()) {
            ::setenv("LOCPATH", folder.c_str(), 1);
            setLocPath = true;
            if (TryLocale("de_DE.UTF-8"))
                return;
        }
    }

    ~CommaLocale()
    {
        std::setlocale(LC_ALL, saved.c_str());
        if (setLocPath)
            ::unsetenv("LOCPATH");
    }

    CommaLocale(const CommaLocale&) = delete;
    CommaLocale& operator=(const CommaLocale&) = delete;

    bool Available() const { return active; }

private:
    bool TryLocale(const char* name)
    {
        if (!std::setlocale(LC_ALL, name))
            return false;
        const std::lconv* conv = std::localeconv();
        if (conv && conv->decimal_point && std::string(conv->decimal_point) == ",") {
            active = true;
            return true;
        }
        std::setlocale(LC_ALL, saved.c_str());
        return false;
    }

    // A folder holding de_DE.UTF-8, compiled on first use; empty when the
    // system cannot compile one.
    static std::string GeneratedFolder()
    {
        std::string folder = std::string(LV_BINARY_DIR) + "/test-locales";
        std::string target = folder + "/de_DE.UTF-8";
        struct stat st {};
        if (::stat(target.c_str(), &st) == 0)
            return folder;
        if (::access("/usr/share/i18n/locales/de_DE", R_OK) != 0)
            return std::string();
        ::mkdir(folder.c_str(), 0755);
        // Built under a name of its own and renamed, so test processes that
        // run side by side never see half a locale.
        std::string scratch = folder + "/build." + std::to_string(::getpid());
        std::string command = "localedef -i de_DE -f UTF-8 '" + scratch + "' >/dev/null 2>&1";
        int rc = std::system(command.c_str());
        if (rc != 0 || ::stat(scratch.c_str(), &st) != 0) {
            std::system(("rm -rf '" + scratch + "'").c_str());
            return std::string();
        }
        if (::rename(scratch.c_str(), target.c_str()) != 0)
            std::system(("rm -rf '" + scratch + "'").c_str());
        return ::stat(target.c_str(), &st) == 0 ? folder : std::string();
    }

    std::string saved;
    bool active = false;
    bool setLocPath = false;
};

} // namespace lvtest
