#pragma once
// Templates of the search set-up and pruning dialogs. Each numeric edit with
// a unit is followed by a hidden frame where its dialog makes the units
// button.

#include "platform/WindowTemplate.h"

namespace res {

// "Carrier Search": the power level (absolute or above the noise floor), the
// resolution bandwidth, the time limits and Apply.
const plat::DialogTemplate& CarrierSearchTemplate();

// "Pulse Search": the power level, the time limits and Apply.
const plat::DialogTemplate& PulseSearchTemplate();

// "Standard Search": carrier frequency, confidence, carrier stepping, the
// candidate standards with "LTE Parameters", the time limits and Apply.
const plat::DialogTemplate& StandardSearchTemplate();

// "Waveform Search": frequency shift, confidence, the waveform file with
// Browse, the time limits, rigorous normalisation and Apply.
const plat::DialogTemplate& WaveformSearchTemplate();

// "LTE Parameters" (modal): bandwidth and cyclic prefix lists, Accept and
// Cancel.
const plat::DialogTemplate& LTEParamsTemplate();

// "Carrier Search Pruning" (pulse false) or "Pulse Search Pruning": when to
// prune (off, after the next search, a result file with Browse), ten rows of
// criteria (ids by row, see LVResourceIds.h) and Apply.
const plat::DialogTemplate& PruningTemplate(bool pulse);

} // namespace res
