#pragma once
// The product name and version shown in the About box. The version is the
// build's project version, cut before its third point ("3.0.3.0" shows as
// "3.0.3").

#include <string>

class CKVersion {
public:
    CKVersion() = default;

    // Fills the product name and the version.
    void Initialize();

    const std::string& GetProductName() const { return productName; }
    const std::string& GetVersion() const { return version; }

    // The program file's name ("lumivra").
    static const char* GetProgramFileName();
    // The text before the third '.', or the whole text when it has fewer than
    // three.
    static std::string CutVersion(const char* fullVersion);

private:
    std::string productName;
    std::string version;
};
