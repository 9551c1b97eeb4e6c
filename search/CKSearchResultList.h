#pragma once
// What the four result lists share: an owned array of fixed-size records that
// grows geometrically, indexed access with checked indices, and the errors of
// the lists (heap CKErrors, each with "<List class>::<Method>" on the call
// stack). Derived names the list class, whose kClassName the errors carry.
//
// A failed operation leaves the list as it was. Memory comes from the
// containers' allocator: running out raises code 1 ("Error allocating
// memory.").

#include "framework/CKError.h"
#include "signal/CKSignalAlloc.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

template <typename T>
struct CKRecordAllocator {
    using value_type = T;
    CKRecordAllocator() = default;
    template <typename U>
    CKRecordAllocator(const CKRecordAllocator<U>&) noexcept
    {
    }
    T* allocate(std::size_t n) { return cksignal::AllocBuffer<T>(n); }
    void deallocate(T* p, std::size_t) noexcept { cksignal::FreeBuffer(p); }
    template <typename U>
    bool operator==(const CKRecordAllocator<U>&) const noexcept
    {
        return true;
    }
};

template <typename Record, typename Derived>
class CKSearchResultList {
public:
    using RecordType = Record;
    using Storage = std::vector<Record, CKRecordAllocator<Record>>;

    CKSearchResultList() = default;
    // n records with every field zero (not the defaults): the scratch lists
    // that are overwritten whole. n <= 0 gives an empty list.
    explicit CKSearchResultList(int n)
    {
        if (n <= 0)
            return;
        Record zero;
        std::memset(static_cast<void*>(&zero), 0, sizeof zero);
        items_.assign(static_cast<std::size_t>(n), zero);
    }

    int GetCount() const { return static_cast<int>(items_.size()); }
    // The records in order, or null when the list is empty.
    const Record* GetItems() const { return items_.empty() ? nullptr : items_.data(); }

    // Appends a copy. A null record raises "NULL pointer to item to add to list.".
    void AddItem(const Record* record)
    {
        Traced("AddItem", [&] {
            if (!record)
                throw new CKError("NULL pointer to item to add to list.");
            Append(*record);
        });
    }
    void AddItem(const Record& record) { AddItem(&record); }

    // Overwrites the record at index with a copy of record. A null record is
    // tested before the index.
    void SetItem(const Record* record, int index)
    {
        Traced("SetItem", [&] {
            if (!record)
                throw new CKError("NULL pointer to item to set in list.");
            items_[CheckedIndex(index)] = *record;
        });
    }
    void SetItem(const Record& record, int index) { SetItem(&record, index); }

    // The record inside the list: valid until the list next grows, shrinks or
    // is cleared; writing through it changes the list.
    Record* GetItem(int index)
    {
        return Traced("GetItem", [&] { return &items_[CheckedIndex(index)]; });
    }
    const Record* GetItem(int index) const { return const_cast<CKSearchResultList*>(this)->GetItem(index); }

    // Drops every record; the storage is kept for the next fill.
    void Clear() { items_.clear(); }

    // The records themselves, for the file and sort code of this folder.
    Storage& Items() { return items_; }
    const Storage& Items() const { return items_; }

protected:
    ~CKSearchResultList() = default;
    CKSearchResultList(const CKSearchResultList&) = default;
    CKSearchResultList& operator=(const CKSearchResultList&) = default;
    CKSearchResultList(CKSearchResultList&&) noexcept = default;
    CKSearchResultList& operator=(CKSearchResultList&&) noexcept = default;

    // Runs body with "<class>::<method>" added to the call stack of an error
    // that leaves it.
    template <typename Body>
    static decltype(auto) Traced(const char* method, Body&& body)
    {
        try {
            return body();
        } catch (CKError* e) {
            e->AddFunctionName((std::string(Derived::kClassName) + "::" + method).c_str());
            throw;
        }
    }

    void Append(const Record& record)
    {
        if (items_.size() >= static_cast<std::size_t>(std::numeric_limits<int32_t>::max()))
            throw new CKError(ErrorCode::AllocatingMemory);
        items_.push_back(record);
    }

    // Appends copies of all records of other, in their order; other may be
    // this list (which then doubles). All or nothing.
    void AppendList(const Derived* other)
    {
        if (!other)
            throw new CKError("NULL pointer to list to add to list.");
        const std::size_t n = other->items_.size();
        if (n == 0)
            return;
        if (items_.size() + n > static_cast<std::size_t>(std::numeric_limits<int32_t>::max()))
            throw new CKError(ErrorCode::AllocatingMemory);
        // Room first: after it, other's records (even this list's own) stay
        // where they are while they are copied. The room grows by half again
        // at least: a list that takes a search's results block by block
        // would otherwise be moved whole at every block.
        const std::size_t wanted = items_.size() + n;
        if (wanted > items_.capacity())
            items_.reserve(std::max(wanted, items_.capacity() + items_.capacity() / 2));
        for (std::size_t i = 0; i < n; ++i)
            items_.push_back(other->items_[i]);
    }

    std::size_t CheckedIndex(int index) const
    {
        if (index < 0 || static_cast<std::size_t>(index) >= items_.size())
            throw new CKError("Invalid item index.");
        return static_cast<std::size_t>(index);
    }

    Storage items_;
};
