#pragma once
// Plain integer rectangle and point, as kept in settings files and handed
// between the framework and the window code.

struct CKRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    friend bool operator==(const CKRect&, const CKRect&) = default;
};

struct CKPoint {
    int x = 0;
    int y = 0;

    friend bool operator==(const CKPoint&, const CKPoint&) = default;
};

// A window's place read from a settings file, which may hold anything: within
// the screen pixels of any desktop and not empty or turned inside out, so no
// width or height taken from it overflows or is negative.
inline bool IsUsableRect(const CKRect& r)
{
    constexpr int kLimit = 100000;
    auto within = [](int v) { return v > -kLimit && v < kLimit; };
    return within(r.left) && within(r.top) && within(r.right) && within(r.bottom) && r.right > r.left &&
           r.bottom > r.top;
}
