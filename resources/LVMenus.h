#pragma once
// The main window's menu bar (menu resource 101), the slots of its toolbar
// (toolbar resource 103) and the string table.

#include "platform/Menu.h"

#include <string>
#include <vector>

namespace res {

// File, Playback, Search, View and Help with every item in order; item texts
// carry no mnemonics.
std::vector<plat::MenuItem> MainMenu();

// The 24 toolbar slots as the resource lists them: command ids, with
// ID_TOOLBAR_PLACEHOLDER in the slots that the frame turns into separators.
const std::vector<int>& MainToolBarSlots();
// The slots (counted from 0) that become separators.
const std::vector<int>& MainToolBarSeparatorSlots();

// The string-table entry with `id`, or null when there is none. The toolbar's
// tool tips are the entries whose ids equal the buttons' command ids.
const char* LoadString(int id);

} // namespace res
