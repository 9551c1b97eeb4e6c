#pragma once
// A carrier result file: written as version 2, read as version 1 or 2, with
// records of 40 bytes. Version 2: flag (byte 0), active (byte 1), two
// reserved bytes (written as 0, ignored when read), power as float32 (4),
// then frequency, bandwidth, start time and duration as float64 (8 to 39).
// Version 1 has no power: its first 8 bytes are not read, and its records
// read back with flag 1, active 1 and power -200. Only version-2 files take
// appended records or sort in the file.
//
// Text form ("carsrch v2", ".carsrch"; "carsrch v1" lines without power are
// read too). Sort keys: 0 frequency, 1 bandwidth, 2 start time, 3 duration,
// 4 power.

#include "search/CKBinaryResultFile.h"
#include "search/CKCarrierSearchResultList.h"
#include "search/CKSearchResults.h"

#include <string>
#include <string_view>

struct CKCarrierFileTraits {
    using Record = CarrierSearchResult;
    using List = CKCarrierSearchResultList;
    static constexpr const char* kClassName = "CKCarrierSearchResultFile";
    static constexpr const char* kKind = "carrier";
    static constexpr std::size_t kRecordBytes = 40;
    static constexpr int32_t kVersion = 2;
    static bool Readable(int32_t version) { return version == 1 || version == 2; }
    static void Encode(const Record& r, unsigned char* bytes);
    static Record Decode(const unsigned char* bytes, int32_t version);
    // A stored record of the version as a version-2 record: a version-1
    // record keeps its bytes 0 and 1 as flag and active and gets power -200.
    static void Upgrade(unsigned char* bytes, int32_t version);

    static constexpr const char* kTextHeader =
        "carsrch v2\nCarrier Frequency (Hz)\tBandwidth (Hz)\tStart Time (sec)\tDuration (sec)\tPower (dBm)\n";
    // "carsrch v1" anywhere in the first line gives 1, else "carsrch v2" 2.
    static bool TextVersion(std::string_view firstLine, int& version);
    // Version 1 "%lf%lf%lf%lf", version 2 "%lf%lf%lf%lf%f"; the record has
    // flag 1, active 1 and, from version-1 text, power -200.
    static bool ParseText(std::string_view line, int version, std::string& scratch, Record& r);
    // "%le\t%le\t%le\t%le\t%.2f\n".
    static void FormatText(const Record& r, std::string& out);
};

class CKCarrierSearchResultFile : public CKBinaryResultFile<CKCarrierFileTraits> {};
