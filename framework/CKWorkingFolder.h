#pragma once
// The program's own writable folder for working files (temporary search
// results, export scratch files): one per running instance, so two instances
// never share a file, and never the program's folder, which may be read-only.
//
// It is made on first use under $XDG_RUNTIME_DIR when that is a usable folder,
// else under the system's temporary folder, with a name of its own
// ("lumivra-<pid>-XXXXXX", mode 0700), and removed with everything in it when
// the process ends normally. A process that was killed leaves its folder
// behind; the next start removes it (RemoveStale). Any thread.
//
// Whether a folder's instance still runs cannot be told from its process
// number alone: an instance in a container or sandbox that shares the
// temporary folder has process numbers of its own, and a temporary folder on
// a network home is shared by several machines. So each instance holds an
// advisory lock (flock) on a file in its folder, kLockFileName, for as long
// as the folder is its own; the system lets it go when the process ends,
// however it ends. A folder whose lock another process holds is in use.

#include <string>

class CKWorkingFolder {
public:
    CKWorkingFolder() = delete;

    // The file in each folder whose lock tells that the folder is in use.
    static constexpr const char* kLockFileName = "instance.lock";

    // The folder, without a trailing '/'; made on the first call. "Unable to
    // create a working folder for temporary files." when no folder can be
    // made (code 0, "CKWorkingFolder::Get" on the call stack), followed by
    // each folder tried with the system's reason, one a line, and how to
    // choose another. Each call tries again; a failure with no user action
    // (plat::UserActionCount) since one the user was shown is raised
    // `alreadyTold`, so the start, which asks for several working files at
    // once, shows one box, and any later attempt the user makes (a search
    // started, however soon) shows its own.
    static std::string Get();
    // The full name of `fileName` in the folder.
    static std::string File(const std::string& fileName);
    // Removes the folder and its contents now; a later Get makes a new one.
    // Nothing happens when none was made.
    static void Remove();

    // Removes the folders that instances killed before they could remove
    // their own left behind: in each folder Get makes its folder in, every
    // folder of this user named exactly "lumivra-<pid>-XXXXXX" whose process
    // has ended (or, with this process's number, that is not this process's
    // folder) and whose lock nobody holds, with everything in it. A folder
    // without a lock file (made by an earlier version) is judged by its
    // process alone. Links are never followed: an entry of that name that is
    // a link stays, and a link inside such a folder goes as a link. The
    // folder of a process that runs stays, whoever it is.
    // Returns how many folders went; what cannot be removed stays quietly.
    static int RemoveStale();
    // The same in `parent` alone.
    static int RemoveStaleIn(const std::string& parent);
    // The process number in `name` when it is exactly a name the program
    // gives its folders ("lumivra-" with a process number, without a
    // leading zero, then "-" and six letters or digits), else 0. The names
    // come from a folder any user may write in.
    static int ProcessOfFolderName(const std::string& name);
};
