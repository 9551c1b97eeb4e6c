// Appending to a tiq file that is already there: the writer reads the first
// lines of the existing header and patches its sample count in place.

#include "FuzzSupport.h"
#include "HeaderNumbers.h"

#include "recording/CKTIQFile.h"

#include <cmath>
#include <fstream>
#include <iterator>
#include <optional>
#include <string_view>
#include <vector>

namespace {

// The sample count of a tiq header as the writer puts it: the text of the
// "<NumberSamples" element on the sixth line, read whole. The line's place
// and length go to `line`, where the append writes the new count (its
// samples may have overwritten the lines before when the data offset points
// into the header).
std::optional<int64_t> CountOfSixthLine(std::string_view text, std::string_view& line)
{
    const std::vector<std::string_view> lines = lvfuzz::Lines(text.substr(0, 8192));
    if (lines.size() < 6)
        return std::nullopt;
    line = lines[5];
    const std::size_t at = line.find("<NumberSamples");
    const std::optional<std::string_view> content =
        at == std::string_view::npos ? std::nullopt : lvfuzz::ElementText(line, at);
    return content ? lvfuzz::Whole<int64_t>(*content) : std::nullopt;
}

std::string ReadBack(const std::string& name)
{
    std::ifstream in(name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    const std::string file = lvfuzz::WriteScratchFile("existing.tiq", data, size);

    const CKComplex block[3] = {{1.0f, -1.0f}, {2.5f, 0.0f}, {-3.0f, 3.0f}};
    CKTIQFile writer;
    writer.Set(3, block, 390625.0, 0.0);
    writer.scaling = 1.0f;
    if (!lvfuzz::Attempt([&] { writer.AppendToFile(file.c_str()); }))
        return 0;

    // The append read the count and the data offset whole, and counted on
    // from that count.
    const std::string_view before(reinterpret_cast<const char*>(data), size);
    std::string_view line;
    const std::optional<int64_t> counted = CountOfSixthLine(before, line);
    LV_FUZZ_CHECK(counted.has_value());
    const std::string after = ReadBack(file);
    const std::size_t place = static_cast<std::size_t>(line.data() - before.data());
    LV_FUZZ_CHECK(after.size() >= place + line.size());
    const std::string_view newLine = std::string_view(after).substr(place, line.size());
    const std::size_t tag = newLine.find("<NumberSamples");
    const std::optional<std::string_view> content =
        tag == std::string_view::npos ? std::nullopt : lvfuzz::ElementText(newLine, tag);
    LV_FUZZ_CHECK(content && lvfuzz::Whole<int64_t>(*content) == *counted + 3);
    const std::string_view first = lvfuzz::Lines(before).front();
    const std::size_t offset = first.find("offset", first.find("<DataFile"));
    LV_FUZZ_CHECK(offset != std::string_view::npos);
    // A quoted value ends at its quote; one without quotes (which the reader
    // takes too) at the tag's end.
    std::string_view digits = lvfuzz::ValueFromDigits(first.substr(offset + 6));
    digits = digits.substr(0, digits.find_first_of("\"'>/"));
    const std::optional<int64_t> dataOffset = lvfuzz::Whole<int64_t>(digits);
    LV_FUZZ_CHECK(dataOffset && *dataOffset >= 0);

    // The file the append left is read back like any input.
    CKTIQFile reader;
    if (lvfuzz::Attempt([&] { reader.ReadFromFile(file.c_str()); })) {
        for (int i = 0; i < reader.numPoints; ++i)
            LV_FUZZ_CHECK(std::isfinite(reader.data[i].re) && std::isfinite(reader.data[i].im));
    }
    return 0;
}
