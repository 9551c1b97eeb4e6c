#pragma once
// A pulse result file: version 1, records of 48 bytes (peak power and average
// power as float32, then start time, width, rise time, fall time and PRI as
// float64). Its text form ("pulsrch v1", ".pulsrch") is the exchange format
// offered to the user. Sort keys: 0 peak power, 1 average power, 2 start
// time, 3 width, 4 rise time, 5 fall time, 6 PRI.

#include "search/CKBinaryResultFile.h"
#include "search/CKPulseSearchResultList.h"
#include "search/CKSearchResults.h"

#include <string>
#include <string_view>

struct CKPulseFileTraits {
    using Record = PulseSearchResult;
    using List = CKPulseSearchResultList;
    static constexpr const char* kClassName = "CKPulseSearchResultFile";
    static constexpr const char* kKind = "pulse";
    static constexpr std::size_t kRecordBytes = 48;
    static constexpr int32_t kVersion = 1;
    static bool Readable(int32_t version) { return version == 1; }
    static void Encode(const Record& r, unsigned char* bytes);
    static Record Decode(const unsigned char* bytes, int32_t version);
    static void Upgrade(unsigned char*, int32_t) {}

    static constexpr const char* kTextHeader =
        "pulsrch v1\nPeak Power (dBm)\tAverage Power (dBm)\tStart Time (sec)\tDuration (sec)\t"
        "Rise Time (sec)\tFall Time (sec)\tPRI (sec)\n";
    // The first line names the text version: "pulsrch v1" anywhere in it.
    static bool TextVersion(std::string_view firstLine, int& version);
    // "%f%f%lf%lf%lf%lf%lf"; true when all seven numbers were read.
    static bool ParseText(std::string_view line, int version, std::string& scratch, Record& r);
    // "%.2f\t%.2f\t%le\t%le\t%le\t%le\t%le\n".
    static void FormatText(const Record& r, std::string& out);
};

class CKPulseSearchResultFile : public CKBinaryResultFile<CKPulseFileTraits> {
public:
    // Replaces this file by a copy of another pulse result file (which must
    // not be this file).
    void ReadFromBinaryFile(const char* fileName) const { CopyFrom(fileName); }

    // The working files in the given folder: the results of the last pulse
    // search (or a file the user read back), the result dialog's undo copy
    // of them, the results of the last pulse pruning and its undo copy.
    static std::string MakeDefaultFileName(const std::string& folder);
    static std::string MakeTempFileName(const std::string& folder);
    static std::string MakePruningDefaultFileName(const std::string& folder);
    static std::string MakePruningTempFileName(const std::string& folder);
};
