#pragma once
// The facts of a recording that every reader fills from its header (and,
// where the header lacks them, from the data). Whoever creates the record sets
// the defaults below; a reader overwrites only the fields its format knows.

#include "signal/CKDateTime.h"

#include <cstdint>

class CKFileInfo {
public:
    // Channel of a kiq file being written (1 I, 0 Q); set by the export before
    // it creates each output file, never by a reader.
    uint8_t isIFile = 0;
    // 1: I/Q pairs; 0: real samples (every imaginary part read is 0).
    uint8_t isComplex = 1;
    int32_t markerCount = 0;  // markers in the header (own kiq format only)
    int64_t numPoints = 0;    // points in the file, per channel
    float scaleFactor = 1.0f; // sample value = stored integer * scaleFactor * 65536 (kiq)
    double sampleRate = 0.0;  // Hz
    double centerFreq = 0.0;  // Hz that baseband 0 Hz stands for
    double rbw = 0.0;         // Hz, resolution bandwidth (own kiq format only)
    double span = 0.0;        // Hz, usable bandwidth
    CKDateTime timeOrigin;    // date and time of the first sample; all zero when unknown
};
