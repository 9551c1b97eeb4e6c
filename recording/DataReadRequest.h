#pragma once
// The record by which the playback, search and export engines (and the data
// manager's own trial read) ask for samples: which part of the recording to
// read (the CKReadOptions it starts with), and, on return, the samples with
// the facts of the file. The requester owns the request, and the request owns
// its sample array for its whole life; a read replaces the array's samples.

#include "recording/CKPartialRead.h"
#include "signal/CKCArray.h"
#include "signal/CKDateTime.h"

#include <cstdint>
#include <memory>

class DataReadRequest : public CKReadOptions {
public:
    // Outputs, set by the data manager.
    uint8_t endOfFile = 0;    // the read took in the last point of the file
    int64_t pointsInFile = 0;
    double centerFreq = 0.0;  // the file's, or the user frequency origin
    double sampleRate = 0.0;  // the file's
    CKDateTime timeOrigin;    // the file's first sample, or the user time origin
    // The samples read, with their sample rate and start time (seconds from
    // the first sample of the file). Never null.
    std::unique_ptr<CKCArrayTD> data;

    // Everything cleared, an empty sample array ("Error allocating memory.",
    // code 1, when it cannot be made).
    DataReadRequest();
    DataReadRequest(const DataReadRequest&) = delete;
    DataReadRequest& operator=(const DataReadRequest&) = delete;
};
