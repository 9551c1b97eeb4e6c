#pragma once
// The matches of the reference waveform, kept in memory and saved as
// ".wavsrch" text ("wavsrch v1"). Sort keys: 0 shift frequency, 1 correlation
// time, 2 confidence.

#include "search/CKSearchResults.h"
#include "search/CKTextResultList.h"

#include <string>
#include <string_view>

class CKWaveformSearchResultList : public CKTextResultList<WaveformSearchResult, CKWaveformSearchResultList> {
public:
    static constexpr const char* kClassName = "CKWaveformSearchResultList";
    using CKTextResultList::CKTextResultList;
    CKWaveformSearchResultList() = default;

    // The text form, for the shared file code.
    static constexpr const char* kKind = "waveform";
    static constexpr const char* kTag = "wavsrch";
    static constexpr const char* kHeader =
        "wavsrch v1\nShift Frequency (Hz)\tCorrelation Time (sec)\tConfidence (%)\n";
    // "%le\t%le\t%.2f\n": shift frequency, correlation time, confidence.
    static void FormatLine(const WaveformSearchResult& r, std::string& out);
    // "%lf%lf%f" into a default record; true when all three were read.
    static bool ParseLine(std::string_view line, std::string& scratch, WaveformSearchResult& r);
};
