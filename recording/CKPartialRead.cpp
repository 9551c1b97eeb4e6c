/*
 * Turns a requester's read options into the stretch of a recording to load. CheckPartialRead runs
 * first, because Make takes the skip as given. Make then settles the skip, cuts the count to what
 * is left after it, and derives start time and end flag from those final values.
 */
#include "recording/CKPartialRead.h"

#include "framework/CKError.h"
#include "signal/CKNumeric.h"

#include <limits>

void CKReadOptions::CheckPartialRead() const
{
    if (!partialRead)
        return;
    if (!skipByPoints && !skipByTime)
        throw new CKError("Programming error: Either the skip points or skip time must be set.");
    if (skipByPoints && skipPoints < 0)
        throw new CKError("Invalid number of points to skip for partial file reading.");
    // Negated so that NaN, which fails every comparison, is refused too.
    if (skipByTime && !(skipTime >= 0.0))
        throw new CKError("Invalid time to skip for partial file reading.");
    if (readByPoints && readPoints < 0)
        throw new CKError("Invalid number of points to read for partial file reading.");
    if (readByTime && !(readTime >= 0.0))
        throw new CKError("Invalid time to read for partial file reading.");
    if (!readByPoints && !readByTime)
        throw new CKError("Programming error: Either the read points or read time must be set.");
}

CKReadPlan CKReadPlan::Make(const CKReadOptions& options, int64_t pointsInFile, double sampleRate,
                            CKSkipRounding rounding)
{
    CKReadPlan plan;
    if (!options.partialRead) {
        if (pointsInFile > std::numeric_limits<int32_t>::max())
            throw new CKError("The file holds too many points to be read at once.");
        plan.firstPoint = 0;
        plan.count = static_cast<int32_t>(pointsInFile < 0 ? 0 : pointsInFile);
        plan.startTime = 0.0;
        plan.reachesEnd = true;
        return plan;
    }

    int64_t skip = options.skipPoints;
    if (options.skipByTime) {
        double points = options.skipTime * sampleRate;
        skip = rounding == CKSkipRounding::To64Bits ? RoundToInt64(points) : RoundToInt(points);
    }
    // Also refuses an empty file, even with a skip of 0, whereas a whole-file read of one gives a
    // count of 0.
    if (skip >= pointsInFile)
        throw new CKError("The number of skip points exceeds the number of points in the file.");

    int64_t count = options.readPoints;
    if (options.readByTime)
        count = RoundToInt(options.readTime * sampleRate);
    if (count < 0)
        count = 0;
    // With 1000 points, skip 900 and count 200, this leaves 100 and reachesEnd becomes true.
    if (count > pointsInFile - skip)
        count = pointsInFile - skip;

    plan.firstPoint = skip;
    plan.count = static_cast<int32_t>(count);
    // Taken from the rounded skip: 0.26 s at 10 Hz starts at point 3, so 0.3 s.
    plan.startTime = sampleRate > 0.0 ? static_cast<double>(skip) / sampleRate : 0.0;
    plan.reachesEnd = skip + count == pointsInFile;
    return plan;
}
