#pragma once
// Progress of long reads on the reading slot of the main window's status bar.
// The bar is optional: readers used outside the program (the Input dialog's
// own readers, tools, tests) have none, and every call with a null bar does
// nothing.

class CKStatusBar;

class CKReadProgress {
public:
    explicit CKReadProgress(CKStatusBar* statusBar) : statusBar_(statusBar) {}
    // Puts the bar back to 0 when it goes out of scope, also on errors.
    ~CKReadProgress() { Reset(); }
    CKReadProgress(const CKReadProgress&) = delete;
    CKReadProgress& operator=(const CKReadProgress&) = delete;

    // Range 0..100, position 0.
    void Start();
    // A percentage; a value equal to the last one shown is not sent again.
    void Show(int percent);
    void Reset();

private:
    CKStatusBar* statusBar_;
    int last_ = -1;
};
