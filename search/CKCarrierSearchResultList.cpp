/*
 * Marks carriers inactive by index, later drops the marked ones in one pass, and sorts by start
 * time.
 */
#include "search/CKCarrierSearchResultList.h"

#include "search/CKResultKeySort.h"

#include <algorithm>

void CKCarrierSearchResultList::RemoveItem(int index)
{
    Traced("RemoveItem", [&] { items_[CheckedIndex(index)].active = 0; });
}

void CKCarrierSearchResultList::RemoveInactiveItems()
{
    // remove_if packs the kept records forward; erase cuts off the tail.
    items_.erase(std::remove_if(items_.begin(), items_.end(),
                                [](const CarrierSearchResult& r) { return r.active == 0; }),
                 items_.end());
}

void CKCarrierSearchResultList::SortByStartTime()
{
    CKExchangeSort(items_, [](const CarrierSearchResult& r) { return r.startTime; });
}
