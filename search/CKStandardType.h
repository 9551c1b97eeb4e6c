#pragma once
// The standard-signal bits of the standard search and their names.

#include <string>

enum StandardType : int {
    StandardGSM = 1,
    StandardEDGE = 2,
    Standard80211ag = 4,
    StandardLTE = 8,
};

// "GSM", "EDGE", "802.11a/g" or "LTE" for the bits 1, 2, 4 and 8, and true;
// "Unknown" and false for any other value.
bool GetStandardName(std::string& name, int standard);
