/*
 * Translates pulse records between memory, the fixed binary layout and tab-separated text lines,
 * for the generic result file class that is instantiated here with these traits. Encode and Decode
 * must agree on offsets, and ParseText and FormatText on column order. The rest builds the fixed
 * names of the working files.
 */
#include "search/CKPulseSearchResultFile.h"

#include "search/CKBinaryResultFile.inl"

#include <filesystem>

using cksearch::Get;
using cksearch::Put;

void CKPulseFileTraits::Encode(const Record& r, unsigned char* b)
{
    // Two 4-byte floats, then five 8-byte doubles from offset 8; the last ends at 40 + 8 = 48,
    // which is kRecordBytes.
    Put(b + 0, r.peakPower);
    Put(b + 4, r.averagePower);
    Put(b + 8, r.startTime);
    Put(b + 16, r.width);
    Put(b + 24, r.riseTime);
    Put(b + 32, r.fallTime);
    Put(b + 40, r.pri);
}

PulseSearchResult CKPulseFileTraits::Decode(const unsigned char* b, int32_t)
{
    Record r;
    r.peakPower = Get<float>(b + 0);
    r.averagePower = Get<float>(b + 4);
    r.startTime = Get<double>(b + 8);
    r.width = Get<double>(b + 16);
    r.riseTime = Get<double>(b + 24);
    r.fallTime = Get<double>(b + 32);
    r.pri = Get<double>(b + 40);
    return r;
}

bool CKPulseFileTraits::TextVersion(std::string_view firstLine, int& version)
{
    // Set even when the line does not match, so the return value decides whether version means
    // anything.
    version = 1;
    return cksearch::Contains(firstLine, "pulsrch v1");
}

bool CKPulseFileTraits::ParseText(std::string_view line, int, std::string& scratch, Record& r)
{
    // Clears what an earlier line left in r, so a short line cannot keep old values.
    r = Record();
    return cksearch::CKLineNumbers(line, scratch)
        .All(r.peakPower, r.averagePower, r.startTime, r.width, r.riseTime, r.fallTime, r.pri);
}

void CKPulseFileTraits::FormatText(const Record& r, std::string& out)
{
    // Powers keep two decimals, so text loses precision: -43.127 is written as -43.13.
    cksearch::AppendFixed2(out, static_cast<double>(r.peakPower));
    out += '\t';
    cksearch::AppendFixed2(out, static_cast<double>(r.averagePower));
    for (double v : {r.startTime, r.width, r.riseTime, r.fallTime, r.pri}) {
        out += '\t';
        cksearch::AppendExp(out, v);
    }
    out += '\n';
}

// Emits the template's members in this translation unit, for users that include just the header.
template class CKBinaryResultFile<CKPulseFileTraits>;

namespace {

std::string InFolder(const std::string& folder, const char* name)
{
    // An empty folder gives the bare name, relative to the current directory.
    return (std::filesystem::path(folder) / name).string();
}

} // namespace

std::string CKPulseSearchResultFile::MakeDefaultFileName(const std::string& folder)
{
    return InFolder(folder, "Pulse Search Results.binpulsrch");
}

std::string CKPulseSearchResultFile::MakeTempFileName(const std::string& folder)
{
    return InFolder(folder, "Pulse Search Results temp file.binpulsrch");
}

std::string CKPulseSearchResultFile::MakePruningDefaultFileName(const std::string& folder)
{
    return InFolder(folder, "Pulse Pruning Results.binpulsrch");
}

std::string CKPulseSearchResultFile::MakePruningTempFileName(const std::string& folder)
{
    return InFolder(folder, "Pulse Pruning Results temp file.binpulsrch");
}
