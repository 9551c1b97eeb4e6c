#pragma once
// The files an export makes, each whole or not at all: the writers write new
// files beside the ones named (plat::FileReplacement, with the old files'
// permissions), and the new files take the old ones' places only once the
// export has written its last point. An export that fails, or is ended
// before its last point (a new input, a recall, a restart), removes the new
// files and leaves the old ones as they were.
//
// A pair is named header first (the kiq pair: I first): the data file takes
// its place first and the header last, and when the second cannot, the first
// is put back: a reader finds the old pair or the new one, never a new data
// file beside an old header. The headers still name their data files by the
// names the user chose (the writers are told both names). A file that cannot
// be replaced but is written in place (plat::FileReplacement) is written so
// only at the commit, and put back like the others when the second cannot
// take its place.
//
// Errors are heap CKErrors. One thread at a time.

#include "platform/RegularFile.h"

class CKError;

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
    // The name the writers open the k-th file by (the new file, or the old
    // one written in place).
    std::string WriteName(std::size_t k) const;
    // The new files take their old ones' places together, the last named
    // first. "Error replacing output file \"<name>\": <why>." when one could
    // not: the old files are all back and the new ones removed. Where they
    // all took their places but could not be synced after, "The output
    // files \"<name>\" are written, but may not survive a power cut: <why>.".
    void Commit();
    // Removes the new files; the old ones stay as they were.
    void Abandon();
    // The writers name a file that failed them by the name they opened it
    // by (WriteName); the user knows it by the name chosen. Puts each
    // file's chosen name in place of its quoted write name in `error`'s
    // message, and where the reason is a full disk other than the file's
    // own (a file written in place), names that disk. Before Abandon.
    void ShowChosenNames(CKError& error) const;

private:
    std::vector<std::unique_ptr<plat::FileReplacement>> files_;
};
