#pragma once
// The criteria of the carrier and pulse pruning. A criterion of one field
// removes a record when its threshold test or its range test holds; the
// pruning dialogs store the boundary type as their list index + 1.

#include <cmath>
#include <cstdint>

enum PruningBoundaryType : int32_t {
    BoundaryNone = 0,            // (none): never
    BoundaryLessEqual = 1,       // "<=": value <= threshold
    BoundaryGreaterEqual = 2,    // ">=": value >= threshold
    BoundaryAbsLessEqual = 3,    // "Abs() <=": abs(value) <= threshold
    BoundaryAbsGreaterEqual = 4, // "Abs() >=": abs(value) >= threshold
};

// Where the search session takes the records to prune from.
enum PruningInputType : int32_t {
    PruningInputCurrentSearch = 1, // the result file of the search that has just run
    PruningInputFile = 2,          // a result file chosen by name
};

template <typename T>
struct CKPruningCriterion {
    bool thresholdOn = false;
    bool rangeOn = false;
    bool rangeInside = true; // "Inside": remove min <= value <= max; else remove outside it
    T threshold = 0;
    T rangeMax = 0;
    T rangeMin = 0;

    // Whether a record whose field holds value is removed. The absolute
    // types test something only where absAllowed (carrier frequency, pulse
    // peak power). Comparisons include equality.
    bool Removes(T value, PruningBoundaryType boundary, bool absAllowed) const
    {
        const double v = value, t = threshold;
        if (thresholdOn) {
            switch (boundary) {
            case BoundaryLessEqual:
                if (v <= t)
                    return true;
                break;
            case BoundaryGreaterEqual:
                if (v >= t)
                    return true;
                break;
            case BoundaryAbsLessEqual:
                if (absAllowed && std::fabs(v) <= t)
                    return true;
                break;
            case BoundaryAbsGreaterEqual:
                if (absAllowed && std::fabs(v) >= t)
                    return true;
                break;
            default: break;
            }
        }
        if (rangeOn) {
            const bool inside = static_cast<double>(rangeMin) <= v && v <= static_cast<double>(rangeMax);
            if (inside == rangeInside)
                return true;
        }
        return false;
    }
};
