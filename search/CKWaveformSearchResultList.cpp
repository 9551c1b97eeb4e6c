/*
 * Turns waveform matches into tab-separated lines and back for the shared list template, which is
 * instantiated here for this record type.
 */
#include "search/CKWaveformSearchResultList.h"

#include "search/CKTextResultList.inl"

void CKWaveformSearchResultList::FormatLine(const WaveformSearchResult& r, std::string& out)
{
    cksearch::AppendExp(out, r.shiftFrequency);
    out += '\t';
    cksearch::AppendExp(out, r.correlationTime);
    out += '\t';
    cksearch::AppendFixed2(out, static_cast<double>(r.confidence));
    out += '\n';
}

bool CKWaveformSearchResultList::ParseLine(std::string_view line, std::string& scratch, WaveformSearchResult& r)
{
    // Resetting first keeps values from an earlier line out of a record that parses short.
    r = WaveformSearchResult();
    return cksearch::CKLineNumbers(line, scratch).All(r.shiftFrequency, r.correlationTime, r.confidence);
}

template class CKTextResultList<WaveformSearchResult, CKWaveformSearchResultList>;
