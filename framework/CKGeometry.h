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
