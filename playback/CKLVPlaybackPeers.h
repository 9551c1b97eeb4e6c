#pragma once
// The playback session's requests to the other workers. A display thread (plot
// or spectrogram manager) and the UI manager are asked only when that thread
// exists; each waiting request raises the receiver's error here.

#include "framework/CKNumberText.h"
#include "framework/CKUIThread.h"

#include <cstdint>
#include <initializer_list>
#include <string>

namespace lvplayback {

template <class... Args>
void SetOn(CKUIThread* to, Args&&... args)
{
    if (to)
        to->SetParam(std::forward<Args>(args)...);
}

// A message that carries nothing to free; a thread that no longer serves
// refuses it, which is no error for the session.
inline void PostTo(CKUIThread* to, int32_t id, intptr_t param1 = 0, intptr_t param2 = 0)
{
    if (to)
        to->PutMessage(id, param1, param2);
}

// A message text with its "%f", "%3.9f" or "%3.10f" fields filled in order
// from `values` (the fixed decimals each names, 6 when none), with '.' as the
// decimal point whatever the locale.
inline std::string FormatFixed(const char* pattern, std::initializer_list<double> values)
{
    std::string out;
    auto next = values.begin();
    for (const char* p = pattern; *p; ++p) {
        if (*p != '%' || next == values.end()) {
            out += *p;
            continue;
        }
        const char* q = p + 1;
        int decimals = 6;
        while (*q >= '0' && *q <= '9')
            ++q;
        if (*q == '.') {
            decimals = 0;
            for (++q; *q >= '0' && *q <= '9'; ++q)
                decimals = decimals * 10 + (*q - '0');
        }
        if (*q != 'f') {
            out += *p;
            continue;
        }
        out += CKNumberText::FormatFixed(*next++, decimals);
        p = q;
    }
    return out;
}

} // namespace lvplayback
