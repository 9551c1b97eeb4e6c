// Definitions of CKTextResultList, for the .cpp files of its two lists.

#include "search/CKTextResultList.h"

#include "recording/CKFileStream.h"
#include "recording/CKTextLineReader.h"
#include "recording/CKTextPiece.h"
#include "search/CKResultKeySort.h"
#include "search/CKResultText.h"

#include <string_view>

template <typename Record, typename Derived>
void CKTextResultList<Record, Derived>::AddList(const Derived* list)
{
    Base::Traced("AddList", [&] { Base::AppendList(list); });
}

template <typename Record, typename Derived>
void CKTextResultList<Record, Derived>::SortByTime()
{
    CKExchangeSort(this->items_, [](const Record& r) { return r.correlationTime; });
}

template <typename Record, typename Derived>
void CKTextResultList<Record, Derived>::SortInMemory(int key, unsigned char ascending)
{
    Base::Traced("SortInMemory", [&] { CKSortRecordsByKey(this->items_, key, ascending != 0); });
}

template <typename Record, typename Derived>
void CKTextResultList<Record, Derived>::Sort(int key, unsigned char ascending)
{
    try {
        SortInMemory(key, ascending);
    } catch (CKError* e) {
        if (e->code == ErrorCode::AllocatingMemory) {
            delete e;
            return;
        }
        e->AddFunctionName((std::string(Derived::kClassName) + "::Sort").c_str());
        throw;
    }
}

namespace cksearch {

// "<what> <kind> search file\n \"<path>\": <why>." (or without the reason,
// "...\n \"<path>\".", when none is known).
inline std::string FileMessage(const char* what, const char* kind, const char* fileName,
                               const std::string& why = std::string())
{
    return std::string(what) + " " + kind + " search file\n \"" + fileName + "\"" +
           (why.empty() ? "." : ": " + why + ".");
}

} // namespace cksearch

template <typename Record, typename Derived>
void CKTextResultList<Record, Derived>::ReadFromFile(const char* fileName)
{
    Base::Traced("ReadFromFile", [&] {
        this->items_.clear();
        const std::string kind = Derived::kKind;
        try {
            if (!fileName)
                throw new CKError("Null pointer to file name.");
            CKFileStream file;
            std::string why;
            if (!file.OpenRegular(fileName, plat::FileAccess::Read, &why))
                throw new CKError(cksearch::FileMessage("Error opening", kind.c_str(), fileName, why).c_str());
            CKTextLineReader lines(file, 0, cksearch::kTextReadBuffer);
            std::string_view line;
            if (lines.Next(line)) {
                if (!cksearch::Contains(line, Derived::kTag))
                    throw new CKError(("File is not a correctly formatted " + kind + " search file.").c_str());
                lines.Next(line); // the column header
            }
            std::string scratch;
            Record record;
            while (lines.Next(line))
                if (Derived::ParseLine(line, scratch, record))
                    Base::Append(record);
            if (lines.Failed())
                throw new CKError(("Error reading from " + kind + " search file.").c_str());
            if (this->items_.empty())
                throw new CKError(("No valid data found in " + kind + " search file.").c_str());
        } catch (CKError*) {
            this->items_.clear();
            throw;
        }
    });
}

template <typename Record, typename Derived>
void CKTextResultList<Record, Derived>::WriteToFile(const char* fileName) const
{
    Base::Traced("WriteToFile", [&] {
        const std::string kind = Derived::kKind;
        if (!fileName)
            throw new CKError("Null pointer to file name.");
        CKFileStream file;
        std::string why;
        if (!file.OpenRegular(fileName, plat::FileAccess::Write, &why))
            throw new CKError(cksearch::FileMessage("Error creating", kind.c_str(), fileName, why).c_str());
        const std::string failed = "Error writing to " + kind + " search file.";
        CKTextPiece piece;
        piece.text = Derived::kHeader;
        for (const Record& r : this->items_) {
            Derived::FormatLine(r, piece.text);
            if (!piece.Drain(file, false))
                file.RaiseFailure(failed);
        }
        if (!piece.Drain(file, true) || !file.Close())
            file.RaiseFailure(failed);
    });
}

template <typename Record, typename Derived>
bool CKTextResultList<Record, Derived>::IsValidFile(const char* fileName)
{
    return Base::Traced("IsValidFile", [&] {
        if (!fileName)
            throw new CKError("Null pointer to file name.");
        CKFileStream file;
        std::string why;
        if (!file.OpenRegular(fileName, plat::FileAccess::Read, &why))
            throw new CKError(cksearch::FileMessage("Error opening", Derived::kKind, fileName, why).c_str());
        CKTextLineReader lines(file, 0, cksearch::kTextReadBuffer);
        std::string_view line;
        if (!lines.Next(line) || !cksearch::Contains(line, Derived::kTag) || !lines.Next(line))
            return false;
        std::string scratch;
        Record record;
        while (lines.Next(line))
            if (Derived::ParseLine(line, scratch, record))
                return true;
        return false;
    });
}
