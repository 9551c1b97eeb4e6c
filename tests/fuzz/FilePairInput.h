#pragma once
// The input of a target whose format is a pair of files (a text header and a
// data file): the last bytes choose the data file's length, the rest is the
// header, and the data file repeats the header's bytes, so the fuzzer steers
// the stored values too.

#include "FuzzSupport.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <vector>

namespace lvfuzz {

// Writes <base><headerExtension> and <base><dataExtension> into the scratch
// folder and returns the base name; the header's bytes go to `headerBytes`
// when it is given.
inline std::string WriteFilePair(const uint8_t* data, std::size_t size, const char* headerExtension,
                                 const char* dataExtension, std::vector<uint8_t>* headerBytes = nullptr)
{
    FuzzedDataProvider input(data, size);
    const std::size_t dataBytes = input.ConsumeIntegralInRange<std::size_t>(0, 1 << 12);
    const std::vector<uint8_t> header = input.ConsumeRemainingBytes<uint8_t>();
    if (headerBytes)
        *headerBytes = header;
    std::vector<uint8_t> samples(dataBytes, 0x80);
    for (std::size_t i = 0; i < dataBytes && !header.empty(); ++i)
        samples[i] = header[i % header.size()];
    const std::string base = "input";
    WriteScratchFile(base + headerExtension, header.data(), header.size());
    const std::string dataFile = WriteScratchFile(base + dataExtension, samples.data(), samples.size());
    return dataFile.substr(0, dataFile.size() - std::string(dataExtension).size());
}

} // namespace lvfuzz
