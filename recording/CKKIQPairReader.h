#pragma once
// Blocks of a kiq recording (its I file and its Q file) read straight into one
// complex array: a piece of raw integers from each file at a time, converted
// and joined into its place, so a block is written once and no full-size
// channel array is ever held.
//
// The reader keeps both files open and their headers parsed between reads, as
// the engines read one recording block after block. Before every read it
// compares each name's file (device, inode, size and modification time) with
// the one it opened, so a file replaced or grown under the same name is opened
// and parsed again; Close forgets both (a new input or changed settings).
//
// Errors are heap CKErrors with the kiq reader's texts, each with
// "CKKIQFile::ReadFromFile" on its call stack (the reader of each channel).

#include "recording/CKKIQFile.h"
#include "signal/CKCArray.h"
#include "signal/CKDateTime.h"

#include <cstdint>
#include <string>
#include <sys/types.h>

class CKKIQPairReader {
public:
    // What a read found in the files (the I file's, unless said otherwise).
    struct Facts {
        KIQHeaderStatus status = KIQHeaderStatus::Complete; // Q's when it is not Complete, else I's
        double sampleRate = 0.0;
        double centerFreq = 0.0;
        int64_t pointsInFile = 0;
        uint8_t endOfFile = 0;
    };

    CKKIQPairReader() = default;
    ~CKKIQPairReader();
    CKKIQPairReader(const CKKIQPairReader&) = delete;
    CKKIQPairReader& operator=(const CKKIQPairReader&) = delete;

    // Closes both files; the next read opens them again.
    void Close();

    // Reads the block that `options` select from the pair into `into`, in its
    // own buffer when that may be kept (CKSignalBuffer's rule): I as real and
    // Q as imaginary parts, the I file's sample rate and the block's start
    // time. Both headers and the checks of the pair come before any sample is
    // written: a header without rate and span (KIQHeaderStatus::NoRateNoSpan
    // in facts.status), a pair whose point counts differ ("Number of points in
    // the I and Q .kiq input files are not the same.") or whose rates differ
    // by more than 1 Hz ("Sample rates in the I and Q .kiq input files are not
    // the same.") leave `into` as it was. A failure while reading samples
    // leaves it empty.
    Facts Read(const std::string& iName, const std::string& qName, const CKReadOptions& options, CKCArrayTD& into);

    // The file time origin of the I file (its first marker's time, as
    // CKKIQFile::GetFileInfo gives it), found once per opening.
    const CKDateTime& FileTimeOrigin(const std::string& iName);

private:
    struct FileId {
        dev_t device = 0;
        ino_t inode = 0;
        off_t size = -1;
        int64_t modifiedNs = 0;
        bool operator==(const FileId&) const = default;
    };
    struct Channel {
        std::string name;
        FileId id;
        CKFileStream file;
        CKKIQFile header; // the parsed header; holds no samples
        KIQHeaderStatus status = KIQHeaderStatus::Complete;
        int16_t* raw = nullptr; // one piece of raw integers
        std::size_t rawCount = 0;
    };
    // Opens and parses the named file unless it is the one open already.
    void Prepare(Channel& channel, const std::string& name);
    static void ReadPiece(Channel& channel, int64_t firstPoint, std::size_t count);

    Channel i_;
    Channel q_;
    bool originKnown_ = false;
    CKDateTime origin_;
};
