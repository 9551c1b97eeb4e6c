/*
 * Maps a single standard bit to its name; combined bits, such as 3, give "Unknown" and false.
 */
#include "search/CKStandardType.h"

bool GetStandardName(std::string& name, int standard)
{
    switch (standard) {
    case StandardGSM: name = "GSM"; return true;
    case StandardEDGE: name = "EDGE"; return true;
    case Standard80211ag: name = "802.11a/g"; return true;
    case StandardLTE: name = "LTE"; return true;
    default: name = "Unknown"; return false;
    }
}
