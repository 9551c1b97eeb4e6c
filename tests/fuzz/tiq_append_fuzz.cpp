// Appending to a tiq file that is already there: the writer reads the first
// lines of the existing header and patches its sample count in place.

#include "FuzzSupport.h"

#include "recording/CKTIQFile.h"

#include <cmath>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    const std::string file = lvfuzz::WriteScratchFile("existing.tiq", data, size);

    const CKComplex block[3] = {{1.0f, -1.0f}, {2.5f, 0.0f}, {-3.0f, 3.0f}};
    CKTIQFile writer;
    writer.Set(3, block, 390625.0, 0.0);
    writer.scaling = 1.0f;
    if (!lvfuzz::Attempt([&] { writer.AppendToFile(file.c_str()); }))
        return 0;

    // The file the append left is read back like any input.
    CKTIQFile reader;
    if (lvfuzz::Attempt([&] { reader.ReadFromFile(file.c_str()); })) {
        for (int i = 0; i < reader.numPoints; ++i)
            LV_FUZZ_CHECK(std::isfinite(reader.data[i].re) && std::isfinite(reader.data[i].im));
    }
    return 0;
}
