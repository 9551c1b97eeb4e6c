#pragma once
// A working file of this process's own: created empty with a unique name
// (readable and writable by the user only) in the given folder, or in the
// system's temporary folder when none is given, and removed when the object
// ends.

#include <string>

class CKPrivateTempFile {
public:
    // "Error creating temporary working file\n \"<folder>\": <why>." when no
    // file can be made there.
    CKPrivateTempFile(const std::string& folder, const std::string& suffix);
    ~CKPrivateTempFile();
    CKPrivateTempFile(const CKPrivateTempFile&) = delete;
    CKPrivateTempFile& operator=(const CKPrivateTempFile&) = delete;

    const std::string& Name() const { return name_; }

private:
    std::string name_;
};
