/*
 * Translates a carrier record to and from its 40-byte binary form and its line of text. The
 * functions are the carrier-specific part plugged into the CKBinaryResultFile template, which is
 * instantiated at the end.
 */
#include "search/CKCarrierSearchResultFile.h"

#include "search/CKBinaryResultFile.inl"

using cksearch::Get;
using cksearch::Put;

void CKCarrierFileTraits::Encode(const Record& r, unsigned char* b)
{
    // Bytes 2 and 3 are padding, zeroed so that equal records give equal bytes.
    b[0] = r.flag;
    b[1] = r.active;
    b[2] = 0;
    b[3] = 0;
    Put(b + 4, r.power);
    Put(b + 8, r.frequency);
    Put(b + 16, r.bandwidth);
    Put(b + 24, r.startTime);
    Put(b + 32, r.duration);
}

CarrierSearchResult CKCarrierFileTraits::Decode(const unsigned char* b, int32_t version)
{
    Record r;
    if (version == 2) {
        r.flag = b[0];
        r.active = b[1];
        r.power = Get<float>(b + 4);
    } else {
        r.flag = 1;
        r.active = 1;
        r.power = -200.0f;
    }
    r.frequency = Get<double>(b + 8);
    r.bandwidth = Get<double>(b + 16);
    r.startTime = Get<double>(b + 24);
    r.duration = Get<double>(b + 32);
    return r;
}

void CKCarrierFileTraits::Upgrade(unsigned char* b, int32_t version)
{
    if (version == 2)
        return;
    // Works in place: the doubles from byte 8 on need no move.
    b[2] = 0;
    b[3] = 0;
    Put(b + 4, -200.0f);
}

bool CKCarrierFileTraits::TextVersion(std::string_view firstLine, int& version)
{
    if (cksearch::Contains(firstLine, "carsrch v1"))
        version = 1;
    else if (cksearch::Contains(firstLine, "carsrch v2"))
        version = 2;
    else
        return false;
    return true;
}

bool CKCarrierFileTraits::ParseText(std::string_view line, int version, std::string& scratch, Record& r)
{
    // The reset comes first, so a line that fails to parse still overwrites r.
    r = Record();
    r.flag = 1;
    cksearch::CKLineNumbers numbers(line, scratch);
    if (!numbers.All(r.frequency, r.bandwidth, r.startTime, r.duration))
        return false;
    return version == 1 || numbers.Next(r.power);
}

void CKCarrierFileTraits::FormatText(const Record& r, std::string& out)
{
    // The order must match the one ParseText reads; flag and active are not written.
    for (double v : {r.frequency, r.bandwidth, r.startTime, r.duration}) {
        cksearch::AppendExp(out, v);
        out += '\t';
    }
    cksearch::AppendFixed2(out, static_cast<double>(r.power));
    out += '\n';
}

template class CKBinaryResultFile<CKCarrierFileTraits>;
