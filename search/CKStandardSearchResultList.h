#pragma once
// The bursts of standard signals, kept in memory and saved as ".stdsrch" text
// ("stdsrch v1"). Sort keys: 0 carrier frequency, 1 correlation time, 2
// confidence, 3 standard.

#include "search/CKSearchResults.h"
#include "search/CKTextResultList.h"

#include <string>
#include <string_view>

class CKStandardSearchResultList : public CKTextResultList<StandardSearchResult, CKStandardSearchResultList> {
public:
    static constexpr const char* kClassName = "CKStandardSearchResultList";
    using CKTextResultList::CKTextResultList;
    CKStandardSearchResultList() = default;

    // The text form, for the shared file code.
    static constexpr const char* kKind = "standard";
    static constexpr const char* kTag = "stdsrch";
    static constexpr const char* kHeader =
        "stdsrch v1\nCarrier Frequency (Hz)\tCorrelation Time (sec)\tConfidence (%)\tStandard\n";
    // "%le\t%le\t%.2f\t%s\n" with the standard's name; a record whose standard
    // has no name is not written.
    static void FormatLine(const StandardSearchResult& r, std::string& out);
    // "%lf%lf%f" into a default record, the standard from the first name found
    // anywhere in the line (GSM, then EDGE, 802.11a/g, LTE; none gives 0).
    static bool ParseLine(std::string_view line, std::string& scratch, StandardSearchResult& r);
};
