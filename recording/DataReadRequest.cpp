/*
 * Allocates the sample array at construction, so later reads find one.
 */
#include "recording/DataReadRequest.h"

#include "signal/CKSignalAlloc.h"

DataReadRequest::DataReadRequest() : data(cksignal::NewObject<CKCArrayTD>()) {}
