#pragma once
// What the readers and writers of two-file recordings (Agilent bin, WARP)
// share: the base name that both files are named after, the time origin a
// writer is given, and the shape of the blocks a read returns.
//
// The base of any name of the pair (header, data or base itself) is the name
// without the extension of its pair (CKRecordingName::PairBaseName); names
// may be of any length. A reader opens the name it was given for that file of
// the pair, and looks for the other file with its ending in the case of the
// given name's ending first ("REC.BIN" finds "REC.BIN.TXT", then
// "REC.bin.txt"), so a pair named in either case opens by either name.
// Writers always use the lower-case endings.

#include "signal/CKCArray.h"
#include "signal/CKDateTime.h"

#include <memory>
#include <string>
#include <string_view>

class CKFilePair {
public:
    std::unique_ptr<CKDateTime> timeOrigin; // null until set
    std::string baseName;                   // empty until a name is set
    std::string givenName;                  // the name baseName was made from

    // A copy of the origin (created all zero on first use); null does nothing.
    void SetTimeOrigin(const CKDateTime* origin);
    // Where a writer puts the header and the data instead of the base's own
    // names (an export writes new files beside those it replaces); the header
    // still names the data file after the base. Empty: the base's names.
    void WriteInto(std::string headerName, std::string dataName);

protected:
    // "Null poiinter to file name." for null; otherwise baseName becomes the
    // name's base.
    void SetBaseName(const char* name);
    // "Programming error: file name must be set before calling <method>()."
    // while no name is set.
    void NeedName(const char* method) const;
    // The file of the pair with this (lower-case) ending, as a reader opens
    // it: the given name when it is that file; else the base with the ending
    // in the case of the given name's ending when that file exists, else in
    // the other case when that one exists, else in the given name's case.
    std::string ReadName(std::string_view ending) const;
    // The header's (or the data's) name as a writer opens it: the one given
    // to WriteInto, else the base with the ending.
    std::string HeaderWriteName(std::string_view ending) const;
    std::string DataWriteName(std::string_view ending) const;
    // The base of a name; "Null pointer to file name." for null.
    static std::string BaseOf(const char* fileName);
    // A new block (the caller owns it) that takes over count samples (null
    // for none) with the rate, start time, the time origin (when one is set)
    // and centerFreq as its frequency origin.
    std::unique_ptr<CKCArrayTD> NewBlock(CKComplex* samples, int count, double sampleRate, double startTime,
                                         double centerFreq) const;

private:
    std::string headerWriteName_;
    std::string dataWriteName_;
};
