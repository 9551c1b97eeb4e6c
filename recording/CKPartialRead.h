#pragma once
// The partial-read rules that every recording reader applies: the read
// options a requester sets, their checks, and how they turn into a first point,
// a count and a start time against the file's point count and sample rate.
//
// Errors are heap CKErrors with code 0; the reader that calls these adds its
// own class and method name to the call stack.

#include <cstdint>

// The options of one read. A reader carries its own copy, and the data
// manager's DataReadRequest starts with the same fields, so copying the options
// in is an assignment of this base.
class CKReadOptions {
public:
    // 0: read the whole file (everything below is ignored); 1: skip and read.
    uint8_t partialRead = 0;
    uint8_t skipByPoints = 0; // the skip is skipPoints
    uint8_t skipByTime = 0;   // the skip is skipTime (wins when both are set)
    uint8_t readByPoints = 0; // the count is readPoints
    uint8_t readByTime = 0;   // the count is readTime (wins when both are set)
    int64_t skipPoints = 0;   // points from the start of the file
    int32_t readPoints = 0;
    double skipTime = 0.0;    // seconds from the first sample
    double readTime = 0.0;    // seconds

    // The five checks, in order, for a partial read; nothing for a whole-file
    // read. "Programming error: Either the skip points or skip time must be
    // set.", "Invalid number of points to skip for partial file reading.",
    // "Invalid time to skip for partial file reading.", "Invalid number of
    // points to read for partial file reading.", "Invalid time to read for
    // partial file reading.". A time that is not a number counts as invalid. A
    // partial read that sets neither read flag fails with "Programming error:
    // Either the read points or read time must be set.".
    void CheckPartialRead() const;

    // A partial read of `count` points from point `first`, by points only.
    void ReadPointsFrom(int64_t first, int32_t count)
    {
        partialRead = 1;
        skipByPoints = 1;
        skipByTime = 0;
        readByPoints = 1;
        readByTime = 0;
        skipPoints = first;
        readPoints = count;
    }
};

// How a skip given as a time becomes points: rounded half away from zero to 64
// bits (kiq and text readers) or to 32 bits (the others).
enum class CKSkipRounding { To64Bits, To32Bits };

class CKReadPlan {
public:
    int64_t firstPoint = 0;
    int32_t count = 0;
    double startTime = 0.0; // firstPoint / sample rate, 0 when the rate is not positive
    bool reachesEnd = false; // the read takes in the last point: the reader's endOfFile

    // Applies the options (already checked) to a file of pointsInFile points at
    // sampleRate Hz: a skip of pointsInFile or more fails with "The number of
    // skip points exceeds the number of points in the file."; a count that runs
    // past the end is cut at it. A whole-file read takes every point; one of
    // more than 2,147,483,647 points fails with "The file holds too many points
    // to be read at once.".
    static CKReadPlan Make(const CKReadOptions& options, int64_t pointsInFile, double sampleRate,
                           CKSkipRounding rounding);
};
