/*
 * Supplies the fixed data behind the main window's commands: the menu tree, the toolbar's layout
 * and a lookup from command id to text. Ids from LVResourceIds.h and slot positions tie the pieces
 * together: a toolbar button has its id in the slot list and its text in the string table, while a
 * gap has a placeholder in the slot list and its index in the separator list. These tables must
 * therefore be changed together. The menu is built anew on each call; the other tables are built
 * once, on first use, and kept.
 */
#include "resources/LVMenus.h"

#include "resources/LVResourceIds.h"

#include <map>

namespace res {

// Returned by value, so a caller may alter its menu without affecting later calls.
std::vector<plat::MenuItem> MainMenu()
{
    using plat::MenuItem;
    // None of these command ids appears by name in MainToolBarSlots. Arranging the plots, for
    // example, is ID_PLAYBACK_ARRANGE_PLOTS here and ID_ARRANGE_PLAYBACK_PLOTS there, so a change
    // to one command may call for a look at its counterpart.
    return {
        MenuItem::Popup("File", {MenuItem::Command(ID_FILE_INPUT_FILE, "Input File..."),
                                 MenuItem::Command(ID_FILE_MARKERS, "Markers..."),
                                 MenuItem::Command(ID_FILE_EXPORT_IQ_DATA, "Export IQ Data..."),
                                 MenuItem::Separator(),
                                 MenuItem::Command(ID_FILE_READ_SEARCH_RESULTS, "Read Search Results File..."),
                                 MenuItem::Separator(),
                                 MenuItem::Command(ID_FILE_SAVE_SETTINGS, "Save Settings..."),
                                 MenuItem::Command(ID_FILE_SAVE_STARTUP_SETTINGS, "Save Startup Settings"),
                                 MenuItem::Separator(),
                                 MenuItem::Command(ID_FILE_RECALL_SETTINGS, "Recall Settings..."),
                                 MenuItem::Command(ID_FILE_RECALL_STARTUP_SETTINGS, "Recall Startup Settings"),
                                 MenuItem::Command(ID_FILE_PRESET, "Preset"),
                                 MenuItem::Separator(),
                                 MenuItem::Command(ID_FILE_REMOTE_CONNECTION, "Remote Connection..."),
                                 MenuItem::Separator(),
                                 MenuItem::Command(ID_APP_EXIT, "Exit")}),
        MenuItem::Popup("Playback", {MenuItem::Command(ID_PLAYBACK_CONTROL, "Control..."),
                                     MenuItem::Separator(),
                                     MenuItem::Command(ID_PLAYBACK_SAVE_PLAYBACK_FILES, "Save Playback Files..."),
                                     MenuItem::Separator(),
                                     MenuItem::Command(ID_PLAYBACK_ACTIVE_PLOTS, "Active Plots..."),
                                     MenuItem::Command(ID_PLAYBACK_ARRANGE_PLOTS, "Arrange Plots"),
                                     MenuItem::Command(ID_PLAYBACK_SHOW_PLOTS, "Show Plots")}),
        MenuItem::Popup("Search", {MenuItem::Command(ID_SEARCH_CARRIER_SEARCH, "Carrier Search..."),
                                   MenuItem::Command(ID_SEARCH_STANDARD_SEARCH, "Standard Search..."),
                                   MenuItem::Command(ID_SEARCH_WAVEFORM_SEARCH, "Waveform Search..."),
                                   MenuItem::Command(ID_SEARCH_PULSE_SEARCH, "Pulse Search..."),
                                   MenuItem::Separator(),
                                   MenuItem::Command(ID_SEARCH_CARRIER_SEARCH_PRUNING, "Carrier Search Pruning..."),
                                   MenuItem::Command(ID_SEARCH_PULSE_SEARCH_PRUNING, "Pulse Search Pruning..."),
                                   MenuItem::Separator(),
                                   MenuItem::Command(ID_SEARCH_SHOW_RESULTS, "Show Results"),
                                   MenuItem::Command(ID_SEARCH_SHOW_PULSE_RESULTS, "Show Pulse Results")}),
        MenuItem::Popup("View", {MenuItem::Command(ID_VIEW_SHOW_SPECTROGRAM, "Show Spectrogram")}),
        MenuItem::Popup("Help", {MenuItem::Command(ID_HELP_HELP, "Help"),
                                 MenuItem::Separator(),
                                 MenuItem::Command(ID_APP_ABOUT, "About Lumivra...")}),
    };
}

const std::vector<int>& MainToolBarSlots()
{
    // Position matters: inserting or removing a slot shifts the index of every later one. The
    // placeholders share one id, so only the index tells them apart.
    static const std::vector<int> slots = {
        ID_START_TIME_OVERVIEW,    ID_TOOLBAR_PLACEHOLDER,   ID_TOOLBAR_PLACEHOLDER,
        ID_TOOLBAR_PLACEHOLDER,    ID_TOOLBAR_PLACEHOLDER,   ID_PLAYBACK_PLAY_FORWARD,
        ID_PLAYBACK_PLAY_REVERSE,  ID_PLAYBACK_STOP,         ID_PLAYBACK_PAUSE,
        ID_PLAYBACK_JUMP_FORWARD,  ID_PLAYBACK_JUMP_REVERSE, ID_REPLAY,
        ID_DOUBLE_TIME_INCREMENT,  ID_HALVE_TIME_INCREMENT,  ID_TOOLBAR_PLACEHOLDER,
        ID_ZOOM_IN,                ID_ZOOM_OUT,              ID_UNZOOM,
        ID_AUTOSCALE,              ID_TOOLBAR_PLACEHOLDER,   ID_ARRANGE_PLAYBACK_PLOTS,
        ID_TOOLBAR_PLACEHOLDER,    ID_SEARCH_START,          ID_SEARCH_STOP,
    };
    return slots;
}

const std::vector<int>& MainToolBarSeparatorSlots()
{
    // These are exactly the indices of ID_TOOLBAR_PLACEHOLDER in MainToolBarSlots: slot 13 is
    // ID_HALVE_TIME_INCREMENT, 14 a placeholder and 15 ID_ZOOM_IN. One more button just before
    // slot 14 would turn 14, 19 and 21 into 15, 20 and 22.
    static const std::vector<int> separators = {1, 2, 3, 4, 14, 19, 21};
    return separators;
}

// The result points to a string literal, so it stays valid while the program runs and must not be
// freed.
const char* LoadString(int id)
{
    // Each of the 17 command ids in MainToolBarSlots has an entry; ID_TOOLBAR_PLACEHOLDER has
    // none. A new button needs a line here as well, or its lookup yields null.
    static const std::map<int, const char*> table = {
        {ID_START_TIME_OVERVIEW, "Start Time Overview"},
        {ID_PLAYBACK_PLAY_FORWARD, "Playback Play Forward"},
        {ID_PLAYBACK_PLAY_REVERSE, "Playback Play Reverse"},
        {ID_PLAYBACK_STOP, "Playback Stop"},
        {ID_PLAYBACK_PAUSE, "Playback Pause"},
        {ID_PLAYBACK_JUMP_FORWARD, "Playback Jump Forward"},
        {ID_PLAYBACK_JUMP_REVERSE, "Playback Jump Reverse"},
        {ID_REPLAY, "Replay"},
        {ID_DOUBLE_TIME_INCREMENT, "Double the Time Increment"},
        {ID_HALVE_TIME_INCREMENT, "Halve the Time Increment"},
        {ID_ZOOM_IN, "Zoom In"},
        {ID_ZOOM_OUT, "Zoom Out"},
        {ID_UNZOOM, "Unzoom"},
        {ID_AUTOSCALE, "Autoscale"},
        {ID_ARRANGE_PLAYBACK_PLOTS, "Arrange Playback Plots"},
        {ID_SEARCH_START, "Search Start"},
        {ID_SEARCH_STOP, "Search Stop"},
    };
    auto it = table.find(id);
    // An unknown id is an ordinary outcome, so callers must test for null before using the text.
    return it == table.end() ? nullptr : it->second;
}

} // namespace res
