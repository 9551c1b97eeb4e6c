#pragma once
// Parsing of kiq headers, shared by the kiq reader's header, file-information
// and marker reads. A header comes from an untrusted file: every field is read
// within its own width, and numbers that are not finite or lie beyond any
// recording (or below 1 Hz for a rate or span) count as absent, so they never
// reach a computation.

#include "recording/CKFileStream.h"
#include "recording/CKHeaderBounds.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace kiqheader {

// Frequencies, spans and RBWs beyond this are not taken from a header.
constexpr double kMaxHeaderHz = CKHeaderBounds::kMaxSampleRateHz;

struct HeaderBytes {
    int headerLength = 0;
    // max(16384, headerLength) bytes; zero beyond what was read.
    std::vector<uint8_t> bytes;
};

// Reads the header length at offset 0 ("Error reading from kiq file."; 0 or
// below: "Invalid header length in kiq file.") and then the whole header from
// offset 0 (shortFileMessage when the file is shorter), and prepares the text
// area. Fields beyond a header shorter than the text area read as absent.
void ReadHeaderBytes(CKFileStream& file, HeaderBytes& header, const char* shortFileMessage);

// In the text area (bytes 2..209): top bits cleared, zero bytes made blanks,
// letters upper-cased, so keys and unit words match in any case.
void PrepareTextArea(HeaderBytes& header);

// The values of a prepared header, each only when present and usable: a rate
// of 1 Hz or more that CKHeaderBounds::IsSampleRate takes, a span of 1 Hz up
// to kMaxHeaderHz and, with a rate, no wider than it (CKHeaderBounds::IsSpan;
// one up to 1 Hz wider, the writer's rounding, is the rate), a centre
// frequency that CKHeaderBounds::IsCentreFrequency takes, an RBW of 0 up to
// kMaxHeaderHz, a scale factor that CKHeaderBounds::IsScale takes for its
// conversion factor (SCF * 65536). A value that is present but not usable counts as absent: the
// reader's status then says that a default was used. So does a field whose
// text does not read whole: a number, blanks and, in the span, centre and
// RBW fields, a unit word (Hz, kHz, MHz, GHz) after it, and nothing else.
struct HeaderFields {
    std::optional<double> sampleRate;
    std::optional<double> span;
    std::optional<double> centerFreq;
    std::optional<double> rbw;
    std::optional<float> scaleFactor;
    // 0 when absent, -1 when the field holds no whole number (unusable).
    int markerSize = 0;
    int markerCount = 0;
};

HeaderFields ParseFields(const HeaderBytes& header);

// A count of 1..512 records of 26 bytes.
bool MarkersUsable(const HeaderFields& fields);

// (file size - header length) / 2, never negative; "Error reading from kiq
// file." when the size cannot be found.
int64_t PointsInFile(CKFileStream& file, int headerLength);

} // namespace kiqheader
