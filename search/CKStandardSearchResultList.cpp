/*
 * Turns one standard search result into a tab-separated text line and back, for the file code the
 * list inherits.
 */
#include "search/CKStandardSearchResultList.h"

#include "search/CKStandardType.h"
#include "search/CKTextResultList.inl"

void CKStandardSearchResultList::FormatLine(const StandardSearchResult& r, std::string& out)
{
    std::string name;
    // The name is looked up before anything is appended, so a record without one leaves no partial
    // line in out.
    if (!GetStandardName(name, r.standard))
        return;
    cksearch::AppendExp(out, r.carrierFrequency);
    out += '\t';
    cksearch::AppendExp(out, r.correlationTime);
    out += '\t';
    cksearch::AppendFixed2(out, static_cast<double>(r.confidence));
    out += '\t';
    out += name;
    out += '\n';
}

bool CKStandardSearchResultList::ParseLine(std::string_view line, std::string& scratch, StandardSearchResult& r)
{
    r = StandardSearchResult();
    if (!cksearch::CKLineNumbers(line, scratch).All(r.carrierFrequency, r.correlationTime, r.confidence))
        return false;
    for (int standard : {StandardGSM, StandardEDGE, Standard80211ag, StandardLTE}) {
        std::string name;
        GetStandardName(name, standard);
        if (cksearch::Contains(line, name)) {
            r.standard = standard;
            break;
        }
    }
    return true;
}

// The member bodies come from the .inl, so sources that include only the header link against this
// instantiation.
template class CKTextResultList<StandardSearchResult, CKStandardSearchResultList>;
