#pragma once
// What the pulse and carrier result files share. Those results can be many, so
// they live in binary files of fixed-size records rather than in memory: an
// 8-byte header (int32 version, int32 count, little-endian) and count records
// from offset 8. The object holds only the file's name; every operation opens
// the file, works and closes it before it returns, also on errors, so no
// handle is shared between calls or threads.
//
// Traits describe one kind: its record and list, its byte layout and
// versions, its text form and the words of its messages. Errors are heap
// CKErrors with "<File class>::<Method>" on the call stack.
//
// Damaged files are refused before anything is allocated: a header whose
// count is negative or claims more records than the file holds gives the
// operation's format error.
//
// A file someone named (read, imported, checked or saved to) is opened only
// when it is a regular file, and a save never writes through a symbolic link
// (CKFileStream::OpenRegular): the refusal names the file and what it is.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class CKProgressPopup;
namespace plat {
class Window;
}

namespace cksearch {

// Test seam: while set, called after each pass of an in-file sort with its
// pop-up and the number of passes made. Set it before the sort starts.
extern std::function<void(CKProgressPopup&, int)> gSortPassHook;

// Whether the two names lead to the same file (both must exist).
bool SameFile(const char* a, const char* b);

} // namespace cksearch

template <typename Traits>
class CKBinaryResultFile {
public:
    using TraitsType = Traits;
    using Record = typename Traits::Record;
    using List = typename Traits::List;

    // Stores a copy of the name. "Null pointer to file name string.".
    void SetFileName(const char* fileName);
    void SetFileName(const std::string& fileName) { SetFileName(fileName.c_str()); }
    // The name set before ("Invalid file name for ... file." without one).
    std::string GetFileName() const;

    // Creates or truncates the file: the current version and count 0.
    void Reset() const;
    // The record count from the header.
    int GetNumItems() const;
    // Record index (>= 0), or nothing when the index is not below the count.
    std::optional<Record> GetItem(int index) const;
    // Records first .. min(last, count - 1), or none when first is not below
    // the count.
    std::unique_ptr<List> GetList(int first, int last) const;
    // Replaces the file by the current version, the list's count and records.
    void WriteList(const List* list) const;
    void WriteList(const List& list) const { WriteList(&list); }
    // Appends the list's records and then raises the count, so a reader (or
    // a crash) in between sees the old count with its records intact. Only
    // files of the current version take records.
    void AddList(const List* list) const;
    void AddList(const List& list) const { AddList(&list); }

    // Replaces this file by the binary form of a text result file. A text
    // file that is not of this kind leaves this file as it was.
    void ReadFromTextFile(const char* textFileName) const;
    // Writes this file's records as a text result file.
    void WriteToTextFile(const char* textFileName) const;
    // Writes a copy of this file, in the current version, to another file.
    void WriteToBinaryFile(const char* fileName) const;

    // Whether the file has the binary form (binary set) or the text form.
    // An error only when it cannot be opened.
    static bool IsValidFile(const char* fileName, bool binary);

    // Orders the records by the key (ascending non-zero for ascending): in
    // memory, or, when the memory cannot be had, in the file itself with a
    // progress pop-up over parent whose Abort stops after the current pass.
    void Sort(int key, unsigned char ascending, plat::Window* parent) const;
    void SortInMemory(int key, unsigned char ascending) const;
    // Bubble passes over the records in the file; every exchange is written
    // at once, so an aborted sort leaves a complete, partly ordered file.
    void SortInFile(int key, unsigned char ascending, plat::Window* parent) const;

protected:
    // Replaces this file by a copy of another binary file.
    void CopyFrom(const char* fileName) const;

private:
    // Runs body with "<File class>::<method>" added to the call stack of an
    // error that leaves it.
    template <typename Body>
    static decltype(auto) Traced(const char* method, Body&& body);
    const std::string& Name() const;
    // targetNamed: the target is a file someone named (not a working file).
    void Copy(const char* source, const char* target, const char* sameMessage, bool targetNamed) const;

    std::optional<std::string> fileName_;
};
