/*
 * Defines the per-thread countdown to a forced allocation failure, initially off.
 */
#include "signal/CKSignalAlloc.h"

namespace cksignal {
thread_local int gFailAllocationAfter = 0;
}
