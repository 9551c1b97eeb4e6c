#pragma once
// Numbers read from the edits of the playback control pages and dialogs, as
// "%lf" and "%d" read them, whatever the locale.

#include "framework/CKNumberText.h"
#include "platform/Window.h"

#include <cmath>
#include <limits>
#include <string>

namespace lvpages {

// The number at the start of the edit's text; NaN when there is none, which
// every check refuses.
inline double ReadNumber(const plat::Window& w, int id)
{
    const std::string text = w.GetItemText(id);
    const char* p = text.c_str();
    double v = 0.0;
    if (!CKNumberText::ScanDouble(p, v))
        return std::numeric_limits<double>::quiet_NaN();
    return v;
}

// The integer at the start of the edit's text; `unchanged` when there is none.
inline int ReadInt(const plat::Window& w, int id, int unchanged)
{
    const std::string text = w.GetItemText(id);
    const char* p = text.c_str();
    int v = unchanged;
    return CKNumberText::ScanInt(p, v) ? v : unchanged;
}

} // namespace lvpages
