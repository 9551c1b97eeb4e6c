#pragma once
// The carriers a carrier search found in one block, or a page of a carrier
// result file. Records can be marked inactive and dropped later.

#include "search/CKSearchResultList.h"
#include "search/CKSearchResults.h"

class CKCarrierSearchResultList : public CKSearchResultList<CarrierSearchResult, CKCarrierSearchResultList> {
public:
    static constexpr const char* kClassName = "CKCarrierSearchResultList";
    using CKSearchResultList::CKSearchResultList;

    // Marks the record inactive; it stays in the list ("Invalid item index.").
    void RemoveItem(int index);
    // Drops the inactive records, keeping the others in their order.
    void RemoveInactiveItems();
    // Ascending start times (exchange sort; equal times may swap).
    void SortByStartTime();
};
