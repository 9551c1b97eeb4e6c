#pragma once
// Numbers read from the edits of the playback control pages and dialogs,
// whatever the locale. The edit's whole text is the number, blanks around it
// allowed: a unit letter typed has already left the edit for its units
// button, so "0,5" or "5abc" is no number, never the 0 or 5 in front.

#include "framework/CKNumberText.h"
#include "platform/Window.h"

#include <cmath>
#include <limits>
#include <string>

namespace lvpages {

// The edit's number; NaN when its text is none, which every check refuses.
inline double ReadNumber(const plat::Window& w, int id)
{
    double v = 0.0;
    if (!CKNumberText::ParseDouble(w.GetItemText(id), v))
        return std::numeric_limits<double>::quiet_NaN();
    return v;
}

// The edit's integer; `unchanged` when its text is none ("2.5" is none).
inline int ReadInt(const plat::Window& w, int id, int unchanged)
{
    int v = unchanged;
    return CKNumberText::ParseInt(w.GetItemText(id), v) ? v : unchanged;
}

} // namespace lvpages
