#pragma once
// The files an export makes, each whole or not at all: the writers write new
// files beside the ones named (plat::FileReplacement, with the old files'
// permissions), and the new files take the old ones' places only once the
// export has written its last point. An export that fails, or is ended
// before its last point (a new input, a recall, a restart), removes the new
// files and leaves the old ones as they were.
//
// A pair is named header first (the kiq pair: I first): the data file takes
// its place first and the header last, so that a reader finds no new header
// beside a missing or short data file. The headers still name their data
// files by the names the user chose (the writers are told both names).
//
// Errors are heap CKErrors. One thread at a time.

#include "platform/RegularFile.h"

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

class CKExportFiles {
public:
    CKExportFiles();
    // Gives up what was not committed.
    ~CKExportFiles();
    CKExportFiles(const CKExportFiles&) = delete;
    CKExportFiles& operator=(const CKExportFiles&) = delete;

    // Makes a new, empty file beside each of `names` (what was begun before
    // is given up first). When one cannot be made, none stays, and the error
    // names it: "Error opening output file \"<name>\": <why>.".
    void Begin(const std::vector<std::string>& names);
    bool IsActive() const { return !files_.empty(); }
    // The new file the writers write for the k-th name.
    const std::string& WriteName(std::size_t k) const;
    // Each new file takes its old one's place, the last named first. "Error
    // replacing output file \"<name>\": <why>." when one could not: the new
    // files not yet in place are removed.
    void Commit();
    // Removes the new files; the old ones stay as they were.
    void Abandon();

private:
    std::vector<std::unique_ptr<plat::FileReplacement>> files_;
};
