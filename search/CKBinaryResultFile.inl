// Definitions of CKBinaryResultFile, for the .cpp files of the pulse and
// carrier result files.

#include "search/CKBinaryResultFile.h"

#include "framework/CKError.h"
#include "framework/CKFileFailure.h"
#include "framework/CKProgressPopup.h"
#include "recording/CKFileStream.h"
#include "recording/CKSampleBuffer.h"
#include "recording/CKTextLineReader.h"
#include "recording/CKTextPiece.h"
#include "search/CKResultKeySort.h"
#include "search/CKResultText.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <string_view>

static_assert(std::endian::native == std::endian::little, "result files are little-endian");

namespace cksearch {

struct FileHeader {
    int32_t version = 0;
    int32_t count = 0;
};

inline int32_t ReadInt32(const unsigned char* p)
{
    int32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

inline void WriteInt32(unsigned char* p, int32_t v) { std::memcpy(p, &v, 4); }

template <typename T>
void Put(unsigned char* p, T value)
{
    std::memcpy(p, &value, sizeof value);
}

template <typename T>
T Get(const unsigned char* p)
{
    T value;
    std::memcpy(&value, p, sizeof value);
    return value;
}

inline CKError* Fail(const std::string& text) { return new CKError(text.c_str()); }

// Records moved per read or write of the bulk operations (about 48 KiB).
constexpr int kChunkRecords = 1024;

// Why a file cannot take more records: its count is a 32-bit integer.
inline constexpr const char* kTooManyRecords = "it would hold more than 2147483647 results";

} // namespace cksearch

// ---------------------------------------------------------------------------

namespace cksearch {

// The checks of one operation on a file's header, with the messages that
// operation gives.
template <typename Traits>
struct HeaderRule {
    bool currentOnly;           // only the version written today is accepted
    std::string readFailed;     // the version or count cannot be read
    std::string badVersion;     // a version not accepted
    std::string negativeCount;  // count < 0
    std::string damaged;        // more records claimed than the file holds

    FileHeader Check(CKFileStream& file) const
    {
        unsigned char bytes[8];
        int64_t size = 0;
        if (!file.Seek(0) || !file.Read(bytes, 8))
            throw Fail(readFailed);
        FileHeader h{ReadInt32(bytes), ReadInt32(bytes + 4)};
        if (currentOnly ? h.version != Traits::kVersion : !Traits::Readable(h.version))
            throw Fail(badVersion);
        if (h.count < 0)
            throw Fail(negativeCount);
        if (!file.Size(size) ||
            static_cast<int64_t>(h.count) > (size - 8) / static_cast<int64_t>(Traits::kRecordBytes))
            throw Fail(damaged);
        return h;
    }
};

template <typename Traits>
std::string Kind()
{
    return Traits::kKind;
}

// why: the words of a refusal of a name that is no regular file (or a
// symbolic link to write through), or the system's reason (CKFileStream).
template <typename Traits>
std::string Quoted(const char* what, const std::string& fileName, const std::string& why = std::string())
{
    return std::string(what) + " " + Kind<Traits>() + " search file\n \"" + fileName + "\"" +
           (why.empty() ? "." : ": " + why + ".");
}

// The rules of the reading operations.
template <typename Traits>
HeaderRule<Traits> ItemRule() // GetNumItems, GetItem
{
    const std::string k = Kind<Traits>();
    const std::string format = "File is not a correctly formatted " + k + " search file.";
    return {false, "Error reading from binary " + k + " search results file.", format,
            "No valid data found in " + k + " search file.", format};
}

template <typename Traits>
HeaderRule<Traits> ListRule() // GetList
{
    const std::string k = Kind<Traits>();
    const std::string format = "File is not a correctly formatted " + k + " search results file.";
    return {false, "Error reading from binary " + k + " search results file.", format,
            "No valid data found in " + k + " search file.", format};
}

template <typename Traits>
HeaderRule<Traits> WholeFileRule(bool currentOnly) // text and binary copies, in-file sort
{
    const std::string k = Kind<Traits>();
    const std::string format = "File is not a correctly formatted " + k + " search results file.";
    return {currentOnly, "Error reading from binary " + k + " search results file.", format,
            "No valid data found in " + k + " search results file.", format};
}

// Writes records in pieces of at most kChunkRecords, through a buffer no
// larger than the records expected need.
template <typename Traits>
class RecordWriter {
public:
    RecordWriter(CKFileStream& file, std::string failed, int64_t expected = kChunkRecords)
        : file_(file), failed_(std::move(failed)),
          bytes_(static_cast<std::size_t>(std::clamp<int64_t>(expected, 1, kChunkRecords)) * Traits::kRecordBytes)
    {
    }
    void Add(const typename Traits::Record& record)
    {
        Traits::Encode(record, Next());
        Advance();
    }
    void AddBytes(const unsigned char* record)
    {
        std::memcpy(Next(), record, Traits::kRecordBytes);
        Advance();
    }
    void Drain()
    {
        if (used_ > 0 && !file_.Write(bytes_.data(), used_ * Traits::kRecordBytes))
            file_.RaiseFailure(failed_);
        used_ = 0;
    }

private:
    unsigned char* Next() { return bytes_.data() + used_ * Traits::kRecordBytes; }
    void Advance()
    {
        if (++used_ * Traits::kRecordBytes == bytes_.size())
            Drain();
    }

    CKFileStream& file_;
    std::string failed_;
    std::vector<unsigned char> bytes_;
    std::size_t used_ = 0;
};

// Reads count records from the file's position in pieces, handing each
// record's bytes to use.
template <typename Traits, typename Use>
void ReadRecords(CKFileStream& file, int64_t count, const std::string& failed, Use use)
{
    std::vector<unsigned char> bytes(static_cast<std::size_t>(std::min<int64_t>(count, kChunkRecords)) *
                                     Traits::kRecordBytes);
    while (count > 0) {
        const int64_t n = std::min<int64_t>(count, kChunkRecords);
        if (!file.Read(bytes.data(), static_cast<std::size_t>(n) * Traits::kRecordBytes))
            throw Fail(failed);
        for (int64_t i = 0; i < n; ++i)
            use(bytes.data() + i * Traits::kRecordBytes);
        count -= n;
    }
}

inline bool WriteHeader(CKFileStream& file, int32_t version, int32_t count)
{
    unsigned char bytes[8];
    WriteInt32(bytes, version);
    WriteInt32(bytes + 4, count);
    return file.Write(bytes, 8);
}

// The lines of a text result file after its two header lines, with the
// version its first line names; false (and no lines) when the file is empty.
// A first line without the tag raises badFormat.
template <typename Traits>
bool ReadTextHeader(CKTextLineReader& lines, int& textVersion, const std::string& badFormat)
{
    std::string_view line;
    if (!lines.Next(line))
        return false;
    if (!Traits::TextVersion(line, textVersion))
        throw Fail(badFormat);
    lines.Next(line);
    return true;
}

} // namespace cksearch

// ---------------------------------------------------------------------------

template <typename Traits>
void CKBinaryResultFile<Traits>::SetFileName(const char* fileName)
{
    Traced("SetFileName", [&] {
        if (!fileName)
            throw new CKError("Null pointer to file name string.");
        fileName_ = fileName;
    });
}

template <typename Traits>
const std::string& CKBinaryResultFile<Traits>::Name() const
{
    if (!fileName_)
        throw cksearch::Fail("Invalid file name for " + cksearch::Kind<Traits>() + " search results file.");
    return *fileName_;
}

template <typename Traits>
std::string CKBinaryResultFile<Traits>::GetFileName() const
{
    return Traced("GetFileName", [&] { return Name(); });
}

template <typename Traits>
template <typename Body>
decltype(auto) CKBinaryResultFile<Traits>::Traced(const char* method, Body&& body)
{
    try {
        return body();
    } catch (CKError* e) {
        e->AddFunctionName((std::string(Traits::kClassName) + "::" + method).c_str());
        throw;
    }
}

template <typename Traits>
void CKBinaryResultFile<Traits>::Reset() const
{
    Traced("Reset", [&] {
        const std::string& name = Name();
        CKFileStream file;
        if (!file.Open(name.c_str(), "wb"))
            throw cksearch::Fail(cksearch::Quoted<Traits>("Error creating", name, file.FailureWords()));
        if (!cksearch::WriteHeader(file, Traits::kVersion, 0) || !file.Close())
            file.RaiseFailure("Error writing to " + cksearch::Kind<Traits>() + " search file.");
    });
}

template <typename Traits>
int CKBinaryResultFile<Traits>::GetNumItems() const
{
    return Traced("GetNumItems", [&] {
        const std::string& name = Name();
        CKFileStream file;
        if (!file.Open(name.c_str(), "rb"))
            throw cksearch::Fail("Error opening " + cksearch::Kind<Traits>() + " search result file\n \"" + name +
                                 "\": " + file.FailureWords() + ".");
        // A negative count is as damaged as one beyond the file's end.
        cksearch::HeaderRule<Traits> rule = cksearch::ItemRule<Traits>();
        rule.negativeCount = rule.badVersion;
        return static_cast<int>(rule.Check(file).count);
    });
}

template <typename Traits>
std::optional<typename Traits::Record> CKBinaryResultFile<Traits>::GetItem(int index) const
{
    return Traced("GetItem", [&] {
        const std::string& name = Name();
        if (index < 0)
            throw new CKError("Invalid item index.");
        CKFileStream file;
        if (!file.Open(name.c_str(), "rb"))
            throw cksearch::Fail(cksearch::Quoted<Traits>("Error opening", name, file.FailureWords()));
        const cksearch::FileHeader h = cksearch::ItemRule<Traits>().Check(file);
        if (index >= h.count)
            return std::optional<Record>();
        const std::string k = cksearch::Kind<Traits>();
        if (!file.Seek(8 + static_cast<int64_t>(index) * Traits::kRecordBytes))
            throw cksearch::Fail("Error seeking to file location in " + k + " search file.");
        unsigned char bytes[Traits::kRecordBytes];
        if (!file.Read(bytes, sizeof bytes))
            throw cksearch::Fail("Error reading from " + k + " search file.");
        return std::optional<Record>(Traits::Decode(bytes, h.version));
    });
}

template <typename Traits>
std::unique_ptr<typename Traits::List> CKBinaryResultFile<Traits>::GetList(int first, int last) const
{
    return Traced("GetList", [&] {
        const std::string& name = Name();
        const std::string k = cksearch::Kind<Traits>();
        if (first < 0 || last < 0 || last < first)
            throw cksearch::Fail("Invalid start or stop index when read from " + k + " search results file.");
        if (static_cast<int64_t>(last) - first > 2147483646)
            throw cksearch::Fail("Invalid number of results to read from " + k + " search results file.");
        CKFileStream file;
        if (!file.Open(name.c_str(), "rb"))
            throw cksearch::Fail(cksearch::Quoted<Traits>("Error opening", name, file.FailureWords()));
        const cksearch::FileHeader h = cksearch::ListRule<Traits>().Check(file);
        if (first >= h.count)
            return std::unique_ptr<List>();
        const int64_t n = static_cast<int64_t>(std::min(last, h.count - 1)) - first + 1;
        auto list = std::make_unique<List>();
        // The header was checked against the file's size, so n is what the
        // file holds.
        list->Items().reserve(static_cast<std::size_t>(n));
        const std::string failed = "Error reading from " + k + " search file.";
        if (!file.Seek(8 + static_cast<int64_t>(first) * Traits::kRecordBytes))
            throw cksearch::Fail(failed);
        cksearch::ReadRecords<Traits>(file, n, failed, [&](const unsigned char* bytes) {
            list->Items().push_back(Traits::Decode(bytes, h.version));
        });
        return list;
    });
}

template <typename Traits>
void CKBinaryResultFile<Traits>::WriteList(const List* list) const
{
    Traced("WriteList", [&] {
        const std::string k = cksearch::Kind<Traits>();
        if (!list)
            throw cksearch::Fail("Null pointer to " + k + " search results list.");
        const std::string& name = Name();
        CKFileStream file;
        if (!file.Open(name.c_str(), "wb"))
            throw cksearch::Fail(cksearch::Quoted<Traits>("Error creating", name, file.FailureWords()));
        if (!cksearch::WriteHeader(file, Traits::kVersion, list->GetCount()))
            file.RaiseFailure("Error writing to " + k + " search file.");
        const std::string failed = "Error writing to " + k + " search results file.";
        cksearch::RecordWriter<Traits> writer(file, failed, list->GetCount());
        for (const Record& r : list->Items())
            writer.Add(r);
        writer.Drain();
        if (!file.Close())
            file.RaiseFailure(failed);
    });
}

template <typename Traits>
void CKBinaryResultFile<Traits>::AddList(const List* list) const
{
    Traced("AddList", [&] {
        const std::string k = cksearch::Kind<Traits>();
        if (!list)
            throw cksearch::Fail("Null pointer to " + k + " search results list.");
        const std::string& name = Name();
        if (list->GetCount() == 0)
            return;
        CKFileStream file;
        if (!file.Open(name.c_str(), "r+b"))
            throw cksearch::Fail("Error opening " + k + " search results file for adding\n \"" + name + "\": " +
                                 file.FailureWords() + ".");
        const std::string failed = "Error writing to " + k + " search results file.";
        const cksearch::FileHeader h =
            cksearch::HeaderRule<Traits>{true, "Error reading from " + k + " search results file.",
                                         "Attempt to add to an older format of a " + k + " search results file.",
                                         "File is not a correctly formatted " + k + " search results file.",
                                         "File is not a correctly formatted " + k + " search results file."}
                .Check(file);
        if (static_cast<int64_t>(h.count) + list->GetCount() > std::numeric_limits<int32_t>::max())
            throw cksearch::Fail(CKFileFailure::Named(failed, name, cksearch::kTooManyRecords));
        const std::string moving = "Error moving within binary " + k + " search results file.";
        if (!file.Seek(8 + static_cast<int64_t>(h.count) * Traits::kRecordBytes))
            file.RaiseFailure(moving);
        cksearch::RecordWriter<Traits> writer(file, failed, list->GetCount());
        for (const Record& r : list->Items())
            writer.Add(r);
        writer.Drain();
        // The records reach the file before the count that claims them.
        if (!file.Flush())
            file.RaiseFailure(failed);
        unsigned char count[4];
        cksearch::WriteInt32(count, h.count + list->GetCount());
        if (!file.Seek(4))
            file.RaiseFailure(moving);
        if (!file.Write(count, 4) || !file.Close())
            file.RaiseFailure(failed);
    });
}

template <typename Traits>
void CKBinaryResultFile<Traits>::ReadFromTextFile(const char* textFileName) const
{
    Traced("ReadFromTextFile", [&] {
        const std::string& name = Name();
        const std::string k = cksearch::Kind<Traits>();
        if (!textFileName)
            throw cksearch::Fail("Invalid file name for " + k + " search results file.");
        if (cksearch::SameFile(textFileName, name.c_str()))
            throw cksearch::Fail("The " + k + " search results input file name is the same as the temporary working file.");
        CKFileStream text;
        std::string why;
        if (!text.OpenRegular(textFileName, plat::FileAccess::Read, &why))
            throw cksearch::Fail("Error opening text " + k + " search results file\n \"" + textFileName + "\"" +
                                 (why.empty() ? "." : ": " + why + "."));
        CKTextLineReader lines(text, 0, cksearch::kTextReadBuffer);
        int textVersion = 0;
        // The text is known to be of this kind before the working file, whose
        // results may be the ones shown, is emptied for it.
        const bool any = cksearch::ReadTextHeader<Traits>(
            lines, textVersion, "File is not a correctly formatted " + k + " search results file.");
        CKFileStream file;
        if (!file.Open(name.c_str(), "wb"))
            throw cksearch::Fail("Error creating binary " + k + " search results file\n \"" + name + "\": " +
                                 file.FailureWords() + ".");
        // The records go first and the count after them: one pass over the
        // text, and a file that is never read with a count its records lack.
        const std::string headerFailed = "Error writing to " + k + " search file.";
        if (!cksearch::WriteHeader(file, Traits::kVersion, 0))
            file.RaiseFailure(headerFailed);
        const std::string failed = "Error writing to " + k + " search results file.";
        int32_t count = 0;
        if (any) {
            cksearch::RecordWriter<Traits> writer(file, failed);
            std::string scratch;
            std::string_view line;
            Record r;
            while (lines.Next(line)) {
                if (!Traits::ParseText(line, textVersion, scratch, r))
                    continue;
                if (count == std::numeric_limits<int32_t>::max())
                    throw cksearch::Fail(CKFileFailure::Named(failed, name, cksearch::kTooManyRecords));
                writer.Add(r);
                ++count;
            }
            if (lines.Failed())
                throw cksearch::Fail("Error reading from text " + k + " search results file.");
            writer.Drain();
        }
        unsigned char bytes[4];
        cksearch::WriteInt32(bytes, count);
        if (!file.Flush() || !file.Seek(4) || !file.Write(bytes, 4) || !file.Close())
            file.RaiseFailure(headerFailed);
    });
}

template <typename Traits>
void CKBinaryResultFile<Traits>::WriteToTextFile(const char* textFileName) const
{
    Traced("WriteToTextFile", [&] {
        const std::string& name = Name();
        const std::string k = cksearch::Kind<Traits>();
        if (!textFileName)
            throw cksearch::Fail("Invalid file name for " + k + " search results file.");
        if (cksearch::SameFile(textFileName, name.c_str()))
            throw cksearch::Fail("The " + k + " search results output file name is the same as the temporary working file.");
        CKFileStream file;
        if (!file.Open(name.c_str(), "rb"))
            throw cksearch::Fail(cksearch::Quoted<Traits>("Error opening", name, file.FailureWords()));
        // The records are known to be there before the file named for them is
        // made or emptied.
        const cksearch::FileHeader h = cksearch::WholeFileRule<Traits>(false).Check(file);
        CKFileStream text;
        std::string why;
        if (!text.OpenRegular(textFileName, plat::FileAccess::Write, &why))
            throw cksearch::Fail(cksearch::Quoted<Traits>("Error creating", textFileName, why));
        const std::string writeFailed = "Error writing to " + k + " search results file.";
        CKTextPiece piece;
        piece.text = Traits::kTextHeader;
        if (!file.Seek(8))
            throw cksearch::Fail("Error reading from " + k + " search results file.");
        cksearch::ReadRecords<Traits>(file, h.count, "Error reading from " + k + " search results file.",
                                      [&](const unsigned char* bytes) {
                                          Traits::FormatText(Traits::Decode(bytes, h.version), piece.text);
                                          if (!piece.Drain(text, false))
                                              text.RaiseFailure(writeFailed);
                                      });
        if (!piece.Drain(text, true) || !text.Close())
            text.RaiseFailure(writeFailed);
    });
}

template <typename Traits>
void CKBinaryResultFile<Traits>::Copy(const char* source, const char* target, const char* sameMessage,
                                      bool targetNamed) const
{
    const std::string k = cksearch::Kind<Traits>();
    if (cksearch::SameFile(source, target))
        throw cksearch::Fail("The " + k + " search results " + sameMessage +
                             " file name is the same as the temporary working file.");
    // The source may be a file someone named: it is read only when it is a
    // regular file. A named target is written only as one, never through a
    // link; the working file a read copies into is the program's own.
    CKFileStream in;
    std::string why;
    if (!in.OpenRegular(source, plat::FileAccess::Read, &why))
        throw cksearch::Fail(cksearch::Quoted<Traits>("Error opening", source, why));
    // The records are known to be there before the target is made or emptied.
    const cksearch::FileHeader h = cksearch::WholeFileRule<Traits>(false).Check(in);
    CKFileStream out;
    if (targetNamed ? !out.OpenRegular(target, plat::FileAccess::Write, &why) : !out.Open(target, "wb"))
        throw cksearch::Fail(
            cksearch::Quoted<Traits>("Error creating", target, targetNamed ? why : out.FailureWords()));
    if (!cksearch::WriteHeader(out, Traits::kVersion, h.count))
        out.RaiseFailure("Error writing to " + k + " search file.");
    const std::string failed = "Error writing to " + k + " search results file.";
    cksearch::RecordWriter<Traits> writer(out, failed, h.count);
    unsigned char record[Traits::kRecordBytes];
    if (!in.Seek(8))
        throw cksearch::Fail("Error reading from " + k + " search results file.");
    cksearch::ReadRecords<Traits>(in, h.count, "Error reading from " + k + " search results file.",
                                  [&](const unsigned char* bytes) {
                                      std::memcpy(record, bytes, sizeof record);
                                      Traits::Upgrade(record, h.version);
                                      writer.AddBytes(record);
                                  });
    writer.Drain();
    if (!out.Close())
        out.RaiseFailure(failed);
}

template <typename Traits>
void CKBinaryResultFile<Traits>::WriteToBinaryFile(const char* fileName) const
{
    Traced("WriteToBinaryFile", [&] {
        const std::string& name = Name();
        if (!fileName)
            throw cksearch::Fail("Invalid file name for " + cksearch::Kind<Traits>() + " search results file.");
        Copy(name.c_str(), fileName, "output", true);
    });
}

template <typename Traits>
void CKBinaryResultFile<Traits>::CopyFrom(const char* fileName) const
{
    Traced("ReadFromBinaryFile", [&] {
        const std::string& name = Name();
        if (!fileName)
            throw cksearch::Fail("Invalid file name for " + cksearch::Kind<Traits>() + " search results file.");
        Copy(fileName, name.c_str(), "input", false);
    });
}

template <typename Traits>
bool CKBinaryResultFile<Traits>::IsValidFile(const char* fileName, bool binary)
{
    return Traced("IsValidFile", [&] {
        if (!fileName)
            throw new CKError("Null pointer to file name.");
        CKFileStream file;
        std::string why;
        if (!file.OpenRegular(fileName, plat::FileAccess::Read, &why))
            throw cksearch::Fail(cksearch::Quoted<Traits>("Error opening", fileName, why));
        if (binary) {
            try {
                cksearch::HeaderRule<Traits>{false, "", "", "", ""}.Check(file);
                return true;
            } catch (CKError* e) {
                delete e;
                return false;
            }
        }
        CKTextLineReader lines(file, 0, cksearch::kTextReadBuffer);
        std::string_view line;
        int textVersion = 0;
        if (!lines.Next(line) || !Traits::TextVersion(line, textVersion) || !lines.Next(line))
            return false;
        std::string scratch;
        Record r;
        while (lines.Next(line))
            if (!Traits::ParseText(line, textVersion, scratch, r))
                return false;
        return !lines.Failed();
    });
}

template <typename Traits>
void CKBinaryResultFile<Traits>::Sort(int key, unsigned char ascending, plat::Window* parent) const
{
    Traced("Sort", [&] {
        try {
            SortInMemory(key, ascending);
            return;
        } catch (CKError* e) {
            if (e->code != ErrorCode::AllocatingMemory)
                throw;
            delete e;
        }
        SortInFile(key, ascending, parent);
    });
}

template <typename Traits>
void CKBinaryResultFile<Traits>::SortInMemory(int key, unsigned char ascending) const
{
    Traced("SortInMemory", [&] {
        const int count = GetNumItems();
        if (count < 2 || key < 0 || key >= CKResultKeys<Record>::kCount)
            return;
        std::unique_ptr<List> list = GetList(0, count - 1);
        // Every allocation happens before the file is rewritten.
        CKSortRecordsByKey(list->Items(), key, ascending != 0);
        WriteList(list.get());
    });
}

template <typename Traits>
void CKBinaryResultFile<Traits>::SortInFile(int key, unsigned char ascending, plat::Window* parent) const
{
    Traced("SortInFile", [&] {
        const std::string& name = Name();
        const std::string k = cksearch::Kind<Traits>();
        CKFileStream file;
        if (!file.Open(name.c_str(), "r+b"))
            throw cksearch::Fail(cksearch::Quoted<Traits>("Error opening", name, file.FailureWords()));
        const cksearch::FileHeader h = cksearch::WholeFileRule<Traits>(true).Check(file);
        if (h.count < 2 || key < 0 || key >= CKResultKeys<Record>::kCount)
            return;
        const bool up = ascending != 0;
        const std::string readFailed = "Error reading from " + k + " search results file.";
        const std::string writeFailed = "Error writing to " + k + " search results file.";
        constexpr std::size_t R = Traits::kRecordBytes;
        // A small piece of the file at a time: this sort runs when memory is
        // short.
        unsigned char piece[cksearch::kChunkRecords * R];
        unsigned char carry[R];
        auto outOfOrder = [&](const unsigned char* a, const unsigned char* b) {
            return CKKeyOutOfOrder(Traits::Decode(a, h.version), Traits::Decode(b, h.version), key, up);
        };
        // One bubble pass over records 0..last: each out-of-order neighbour
        // pair is exchanged, and every changed piece is written back before
        // the next is read. True when anything was exchanged.
        auto pass = [&](int64_t last) {
            bool exchanged = false;
            int64_t at = 0; // file index of piece[0]
            while (at < last) {
                const int64_t n = std::min<int64_t>(last - at + 1, cksearch::kChunkRecords);
                // piece[0] is the record the previous piece carried over.
                const int64_t skip = at == 0 ? 0 : 1;
                if (skip)
                    std::memcpy(piece, carry, R);
                if (!file.Seek(8 + (at + skip) * static_cast<int64_t>(R)) ||
                    !file.Read(piece + skip * R, static_cast<std::size_t>(n - skip) * R))
                    throw cksearch::Fail(readFailed);
                int64_t low = n, high = -1;
                for (int64_t i = 0; i + 1 < n; ++i) {
                    unsigned char* a = piece + i * R;
                    if (outOfOrder(a, a + R)) {
                        std::swap_ranges(a, a + R, a + R);
                        low = std::min(low, i);
                        high = i + 1;
                    }
                }
                if (high >= 0) {
                    exchanged = true;
                    if (!file.Seek(8 + (at + low) * static_cast<int64_t>(R)) ||
                        !file.Write(piece + low * R, static_cast<std::size_t>(high - low + 1) * R) ||
                        !file.Flush())
                        file.RaiseFailure(writeFailed);
                }
                std::memcpy(carry, piece + (n - 1) * R, R);
                at += n - 1;
            }
            return exchanged;
        };

        CKProgressPopup* popup = new CKProgressPopup;
        try {
            popup->Create(parent);
            popup->SetDisplayMessage("Sort progress. Press Abort to cancel.");
            popup->SetProgressRange(h.count);
            popup->Show();
            // After pass p the last p records are in place; a pass without an
            // exchange leaves nothing for the later ones to do.
            for (int64_t p = 0; p < h.count; ++p) {
                const bool exchanged = pass(h.count - 1 - p);
                popup->Increment();
                if (cksearch::gSortPassHook)
                    cksearch::gSortPassHook(*popup, static_cast<int>(p + 1));
                if (!exchanged || popup->IsAborted())
                    break;
            }
            if (!file.Close())
                file.RaiseFailure(writeFailed);
        } catch (CKError*) {
            popup->Close();
            throw;
        }
        popup->Close();
    });
}

