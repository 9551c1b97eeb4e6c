#pragma once
// The pulses a pulse search found in one block, or a page of a pulse result
// file. The pulse results themselves live in files (CKPulseSearchResultFile),
// which also sort them.

#include "search/CKSearchResultList.h"
#include "search/CKSearchResults.h"

class CKPulseSearchResultList : public CKSearchResultList<PulseSearchResult, CKPulseSearchResultList> {
public:
    static constexpr const char* kClassName = "CKPulseSearchResultList";
    using CKSearchResultList::CKSearchResultList;
};
