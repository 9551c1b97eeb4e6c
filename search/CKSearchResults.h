#pragma once
// The result records of the four searches: one record per carrier, pulse,
// standard-signal burst or reference-waveform match. A power or confidence of
// -200 means "no value". The pulse and carrier records are what the binary
// result files store (48 and 40 bytes, fields at the offsets below); the
// files encode them field by field, so the in-memory layout is not relied on
// for the bytes on disk.

#include <cstdint>

struct PulseSearchResult {
    float peakPower = -200.0f;    // dBm
    float averagePower = -200.0f; // dBm
    double startTime = 0.0;       // s, time of the pulse's first sample
    double width = 0.0;           // s, the pulse duration ("Duration" in files)
    double riseTime = 0.0;        // s
    double fallTime = 0.0;        // s
    double pri = 0.0;             // s, start of this pulse minus start of the previous one
};

struct CarrierSearchResult {
    // 0 in records a search or the pruning makes, 1 in records made from a
    // text file or a version-1 binary file; nothing tests it.
    uint8_t flag = 0;
    // 1 while live; RemoveItem clears it and RemoveInactiveItems drops the record.
    uint8_t active = 1;
    float power = -200.0f;  // dBm
    double frequency = 0.0; // Hz, centre frequency
    double bandwidth = 0.0; // Hz
    double startTime = 0.0; // s
    double duration = 0.0;  // s
};

struct WaveformSearchResult {
    float confidence = -200.0f;   // percent, 0-100
    double shiftFrequency = 0.0;  // Hz, the frequency shift of the match
    double correlationTime = 0.0; // s, time of the correlation peak
};

struct StandardSearchResult {
    float confidence = -200.0f;   // percent, 0-100
    double carrierFrequency = 0.0; // Hz
    double correlationTime = 0.0; // s
    int32_t standard = 0;         // one StandardType bit, 0 when none
};
