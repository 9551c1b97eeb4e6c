#pragma once
// What the waveform and standard result lists share: they keep their results
// in memory, sort them there and exchange them as text files (".wavsrch",
// ".stdsrch"). Derived supplies the file's tag, header and line format.
//
// Text file: a first line holding the tag and a version ("wavsrch v1"), a
// column header line, then one line per record. Reading needs the tag in the
// first line, skips the second and takes every later line that parses as a
// record; other lines are passed over.

#include "search/CKSearchResultList.h"

#include <string>

template <typename Record, typename Derived>
class CKTextResultList : public CKSearchResultList<Record, Derived> {
    using Base = CKSearchResultList<Record, Derived>;

public:
    using Base::Base;

    // Appends copies of all records of list, in their order; list may be this
    // list. "NULL pointer to list to add to list." for a null list.
    void AddList(const Derived* list);
    // Ascending correlation times (exchange sort; equal times may swap).
    void SortByTime();
    // Orders the list by the key (positions of the dialog's sort selector);
    // ascending non-zero for ascending. Without the memory for it the list
    // keeps its order and nothing is raised.
    void Sort(int key, unsigned char ascending);
    // The same, raising code 1 when memory runs out.
    void SortInMemory(int key, unsigned char ascending);

    // Replaces the records by those of the file. The list is emptied first, so
    // an error leaves it empty.
    void ReadFromFile(const char* fileName);
    // Creates or truncates the file and writes the list.
    void WriteToFile(const char* fileName) const;
    // Whether the file has the list's text form and at least one record; an
    // error only when it cannot be opened.
    static bool IsValidFile(const char* fileName);

protected:
    ~CKTextResultList() = default;
    CKTextResultList() = default;
    CKTextResultList(const CKTextResultList&) = default;
    CKTextResultList& operator=(const CKTextResultList&) = default;
    CKTextResultList(CKTextResultList&&) noexcept = default;
    CKTextResultList& operator=(CKTextResultList&&) noexcept = default;
};
