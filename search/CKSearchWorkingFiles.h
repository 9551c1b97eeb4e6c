#pragma once
// Who may rewrite the working result files that the search session fills and
// the result dialogs show: "Carrier Search Results.bincarsrch" (kind 1),
// "Pulse Search Results.binpulsrch" (4), "Carrier Pruning
// Results.bincarsrch" (5) and "Pulse Pruning Results.binpulsrch" (6), all in
// the instance's working folder. Waveform and standard results (kinds 2 and
// 3) travel as lists and have no file here.
//
// The rule, for every thread:
// - The search session claims every kind its search will write (the carrier
//   or pulse results, each enabled pruning's output) in its start step, empties
//   those files there, before any of its set-up is checked, and holds them
//   until it has finished with them: it releases a kind just before it posts
//   the kind's final MsgSearchResultSortResult / MsgSearchResultShowResult, or
//   when the search ends any other way (stop, error, new file, recall). While
//   a kind is claimed, IsBusy is true for it. No one else empties these files:
//   the result dialogs' reset clears only what they show.
// - A result dialog wraps each operation that rewrites a kind's file (Sort,
//   Undo, reading a result file back into the working file) in a Use. A Use
//   is refused while the kind is busy: the dialog then tells the user that a
//   search is writing those results and does nothing. Reading pages of a file
//   (to show it) needs no Use: the session appends records before it raises
//   the count, so a reader always sees whole records.
// - While a Use lasts, the session's claim of that kind waits: its start step
//   stays where it is (serving its queue between tries) until the Use ends, so
//   a file is never reset or appended to under a running sort.
//
// Any thread; the state is process-wide, as the files are.

#include "search/CKSearchResultType.h"

class CKSearchWorkingFiles {
public:
    CKSearchWorkingFiles() = delete;

    // Whether the search session holds the kind's file now. False for kinds
    // without a working file.
    static bool IsBusy(int kind);

    // A dialog's use of one kind's file for an operation that rewrites it.
    class Use {
    public:
        explicit Use(int kind);
        ~Use();
        Use(const Use&) = delete;
        Use& operator=(const Use&) = delete;
        // False when the session holds the kind: the operation must not run.
        bool Granted() const { return granted_; }

    private:
        int kind_;
        bool granted_ = false;
    };

    // ---- the search session ----
    // Claims the kind, waiting at most waitMs for the uses in progress to end;
    // false (nothing claimed) when one still lasts. A kind claimed already, or
    // one without a file, is granted at once.
    static bool Claim(int kind, int waitMs);
    // Nothing happens for a kind not claimed.
    static void Release(int kind);
};
